#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvatak::notifications {

// A button the page puts on its notifications. `foreground` brings the window forward when
// the button is pressed, as a click on the notification itself does.
struct Action {
    std::string id;
    std::string title;
    bool foreground = false;

    bool operator==(const Action&) const = default;
};

// A set of buttons a notification shows under one name (say "message": reply, mark as read).
struct ActionType {
    std::string id;
    std::vector<Action> actions;

    bool operator==(const ActionType&) const = default;
};

// Far beyond what a notification can show (servers show three or four buttons), and small
// enough that a page cannot make the shell hold much.
inline constexpr std::size_t max_action_types = 32;
inline constexpr std::size_t max_actions_per_type = 8;
// In characters, not bytes: what a button can show.
inline constexpr std::size_t max_action_title_characters = 64;
// The action key that notification servers send for a click on the notification itself.
inline constexpr std::string_view body_click_action = "default";

// Why a set of action types cannot be kept, in the words of an argument's rejection.
struct ActionTypesFault {
    // The argument key at fault: "types", "actions", "id" or "title".
    std::string key;
    std::string reason;
};

// The action types the page registered; each registration replaces the whole set, as the
// page describes all of its kinds of notification at once.
class ActionTypes {
public:
    // What keeps `types` from being registered, or nothing when all of it can be.
    static std::optional<ActionTypesFault> check(const std::vector<ActionType>& types);
    // Replaces the set; `types` must have passed `check`.
    void replace(std::vector<ActionType> types);
    const ActionType* find(const std::string& id) const;

private:
    std::map<std::string, ActionType, std::less<>> types_;
};

}  // namespace dorvatak::notifications
