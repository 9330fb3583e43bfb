#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "navigation/app_scope.hpp"
#include "permissions/permission_kind.hpp"

namespace dorvatak::permissions {

// What the page reads from the Permissions API for one permission.
enum class State { granted, denied, prompt };

// A document's question of what it would get: the permission's name as the Permissions API
// spells it ("microphone", "geolocation", ...), the origin the engine names for it, and
// whether it asks from the main window rather than a pop-up or another window of the shell.
// The engine names the top document's origin even for a frame's question; frames are given
// none of these features by the shell, and the engine answers their questions itself.
struct StateQuery {
    std::string_view name;
    std::string_view origin;
    bool main_window = false;
};

// The truth about what a request would meet: the application's top document in the main
// window reads the user's remembered answers (and the web notifications the shell shows
// without a question); every other document, frame or window would be refused without a
// question, and reads so.
State state_for(const StateQuery& query, const navigation::AppScope& scope, const Answers& answers,
                const std::vector<std::string>& notification_origins);

}  // namespace dorvatak::permissions
