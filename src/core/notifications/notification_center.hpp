#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/application.hpp"
#include "notifications/action_types.hpp"
#include "notifications/notification_ids.hpp"
#include "reply.hpp"

namespace dorvatak::notifications {

// The event the page hears when a button of one of its notifications is pressed.
inline constexpr std::string_view action_event = "dt-notification-action";

// What a pressed button comes to: the page's event, and whether the window comes forward.
struct ActionVerdict {
    Json payload;
    bool foreground = false;
};

// The shell's notifications as the core keeps them: the ids they are shown under, the
// page's action types, and which buttons each notification on the screen carries, so that
// a pressed button is told to the page as the type and action it was shown with.
class NotificationCenter {
public:
    // Shows `content` under `id` (or a fresh id) with the buttons of `action_type` where
    // the desktop's server shows buttons; the id, or nothing when the server cannot be
    // reached. `action_type` must be registered (see `action_types`).
    std::optional<std::int64_t> show(desktop::Application& app, desktop::NotificationContent content,
                                     std::optional<std::int64_t> id, const ActionType* action_type = nullptr);
    // A fresh id for a notification the desktop shows of its own accord (the page's
    // Notification API).
    std::int64_t fresh_id(desktop::Application& app);
    // The button `action_id` of the notification `id` was pressed; nothing when the
    // notification showed no such button.
    std::optional<ActionVerdict> action_pressed(std::int64_t id, std::string_view action_id) const;

    ActionTypes& action_types() { return action_types_; }

private:
    struct Buttons {
        std::string type_id;
        std::vector<Action> actions;
    };

    // The ids on the screen now; the buttons of the notifications that went are forgotten.
    std::set<std::int64_t> on_screen(desktop::Application& app);

    NotificationIds ids_;
    ActionTypes action_types_;
    // Only notifications on the screen: each show forgets the ones that went away.
    std::map<std::int64_t, Buttons> buttons_;
};

}  // namespace dorvatak::notifications
