/*
 * Settles permission requests from remembered answers, and asks the user about kinds that have
 * none. Requests that touch a kind already being asked about wait in that question; once it is
 * answered they run through request again, against the updated answers. Two open questions
 * therefore never share a kind.
 */
#include "permissions/permission_broker.hpp"

#include <algorithm>
#include <utility>

#include "navigation/app_scope.hpp"

namespace dorvatak::permissions {

namespace {

bool granted(const Answers& answers, Kind kind) {
    const auto found = answers.find(kind);
    return found != answers.end() && found->second == Answer::granted;
}

bool denied(const Answers& answers, Kind kind) {
    const auto found = answers.find(kind);
    return found != answers.end() && found->second == Answer::denied;
}

}  // namespace

PermissionBroker::PermissionBroker(std::string application_origin, Answers& answers, std::function<void()> remembered)
    : application_origin_(std::move(application_origin)), answers_(answers), remembered_(std::move(remembered)) {}

void PermissionBroker::request(desktop::PermissionRequest request, const Ask& ask) {
    // The embedded page and every other site are refused without a question: the user is
    // only ever asked on the application's behalf.
    if (navigation::origin_of(request.document_address) != application_origin_) return request.pending->deny();
    if (request.device_names) {
        // A page that may capture may tell the devices apart by name; nothing else may.
        if (granted(answers_, Kind::camera) || granted(answers_, Kind::microphone)) return request.pending->allow();
        return request.pending->deny();
    }
    if (request.kinds.empty()) return request.pending->deny();
    // One denied kind refuses the whole request, even when the others are granted, and no question
    // is raised.
    if (std::any_of(request.kinds.begin(), request.kinds.end(), [&](Kind k) { return denied(answers_, k); })) {
        return request.pending->deny();
    }
    // Only kinds without an answer are asked about, each once even if the request repeats it.
    std::vector<Kind> unanswered;
    for (const Kind kind : request.kinds) {
        if (!granted(answers_, kind) && std::find(unanswered.begin(), unanswered.end(), kind) == unanswered.end()) {
            unanswered.push_back(kind);
        }
    }
    if (unanswered.empty()) return request.pending->allow();

    for (auto& entry : questions_) {
        Question& question = entry.second;
        // Sharing a single kind is enough to wait. If camera is being asked and a request wants
        // camera and microphone, it waits, and after an allow it raises a question about the
        // microphone alone.
        const bool overlaps = std::any_of(unanswered.begin(), unanswered.end(), [&](Kind k) {
            return std::find(question.kinds.begin(), question.kinds.end(), k) != question.kinds.end();
        });
        if (overlaps) {
            question.waiting.push_back(std::move(request));
            return;
        }
    }
    // The question is stored before ask runs, because the choice may be reported from within that
    // call. The callback holds this broker, which must outlive it.
    const std::uint64_t id = next_question_++;
    auto& question = questions_[id];
    question.kinds = unanswered;
    question.waiting.push_back(std::move(request));
    const bool asked = ask(application_origin_, unanswered,
                           [this, id, ask](desktop::PermissionChoice choice) { answered(id, choice, ask); });
    // With nobody to ask, the question is closed as dismissed, so the request is denied but no
    // answer is remembered.
    if (!asked) answered(id, desktop::PermissionChoice::dismissed, ask);
}

void PermissionBroker::answered(std::uint64_t id, desktop::PermissionChoice choice, const Ask& ask) {
    const auto found = questions_.find(id);
    // A question is settled once; a second report for the same id finds nothing and is ignored.
    if (found == questions_.end()) return;
    // Taken out of the map first, since the waiting requests below call request again, which
    // searches the open questions and may add one.
    Question question = std::move(found->second);
    questions_.erase(found);
    if (choice != desktop::PermissionChoice::dismissed) {
        const Answer answer = choice == desktop::PermissionChoice::allow ? Answer::granted : Answer::denied;
        for (const Kind kind : question.kinds) answers_[kind] = answer;
        if (remembered_) remembered_();
    }
    for (auto& waiting : question.waiting) {
        // A dialog closed without a choice refuses what it was about, this once; the page
        // may ask again later and gets a new question.
        if (choice == desktop::PermissionChoice::dismissed) {
            waiting.pending->deny();
        } else {
            // Decided afresh, as a waiting request may include kinds this question did not cover.
            request(std::move(waiting), ask);
        }
    }
}

}  // namespace dorvatak::permissions
