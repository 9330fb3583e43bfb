#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "desktop/permissions.hpp"
#include "permissions/permission_kind.hpp"

namespace dorvatak::permissions {

// Decides the page's requests for capture devices, the location and the clipboard. Only the
// application's own origin may ask at all; what the user answered once is the answer from
// then on. A page that asks again while its question is still open waits for that answer
// instead of raising a second dialog, however often it asks.
class PermissionBroker {
public:
    // Puts the question about `kinds` to the user on behalf of `origin`, and reports the
    // choice through `answered`; false when there is nobody to ask.
    using Ask = std::function<bool(const std::string& origin, const std::vector<Kind>& kinds,
                                   std::function<void(desktop::PermissionChoice)> answered)>;

    // `answers` is what the user decided before; `remembered` runs after an answer was added
    // to it, so that it can be written down.
    PermissionBroker(std::string application_origin, Answers& answers, std::function<void()> remembered);

    void request(desktop::PermissionRequest request, const Ask& ask);

    // Questions still waiting for the user.
    std::size_t open_questions() const { return questions_.size(); }

private:
    struct Question {
        std::vector<Kind> kinds;
        std::vector<desktop::PermissionRequest> waiting;
    };

    void answered(std::uint64_t id, desktop::PermissionChoice choice, const Ask& ask);

    std::string application_origin_;
    Answers& answers_;
    std::function<void()> remembered_;
    std::map<std::uint64_t, Question> questions_;
    std::uint64_t next_question_ = 1;
};

}  // namespace dorvatak::permissions
