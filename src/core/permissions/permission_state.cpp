#include "permissions/permission_state.hpp"

#include <algorithm>
#include <optional>

namespace dorvatak::permissions {

namespace {

// The Permissions API's names for what the user is asked about.
std::optional<Kind> kind_named(std::string_view name) {
    if (name == "camera") return Kind::camera;
    if (name == "microphone") return Kind::microphone;
    if (name == "geolocation") return Kind::geolocation;
    if (name == "display-capture") return Kind::screen;
    if (name == "clipboard-read") return Kind::clipboard;
    return std::nullopt;
}

}  // namespace

State state_for(const StateQuery& query, const navigation::AppScope& scope, const Answers& answers,
                const std::vector<std::string>& notification_origins) {
    if (!query.main_window) return State::denied;
    if (query.name == "notifications") {
        const bool shown = std::find(notification_origins.begin(), notification_origins.end(), query.origin) !=
                           notification_origins.end();
        return shown ? State::granted : State::denied;
    }
    // Only the application's own origin is ever asked; the embedded page and other sites are
    // refused without a question.
    if (query.origin != scope.application_origin()) return State::denied;
    const auto kind = kind_named(query.name);
    if (!kind) return State::prompt;
    const auto found = answers.find(*kind);
    if (found == answers.end()) return State::prompt;
    return found->second == Answer::granted ? State::granted : State::denied;
}

}  // namespace dorvatak::permissions
