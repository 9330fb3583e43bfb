#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvatak::desktop {

// A button on a notification; `id` is what the desktop reports when it is pressed.
struct NotificationButton {
    std::string id;
    std::string title;

    bool operator==(const NotificationButton&) const = default;
};

struct NotificationContent {
    std::string title;
    std::string body;
    // A themed icon name or the absolute path of an image file, handed to the desktop's
    // notification server as it is; empty for none.
    std::string icon;
    // Shown beside the notification, in this order; only where the server shows buttons.
    std::vector<NotificationButton> buttons;
};

struct ShownNotification {
    std::int64_t id;
    NotificationContent content;
};

// The highest notification id, for the page and for the service alike: 2^31 - 1.
inline constexpr std::int64_t max_notification_id = 2147483647;

// The desktop's notification service. A click on a notification the shell showed, or on
// one of its buttons, reaches ShellEvents.
class Notifications {
public:
    virtual ~Notifications() = default;

    // Shows `content` under `id` (1 to max_notification_id, chosen by the core), replacing
    // the notification shown under that id. False when the desktop's notification server
    // could not be reached.
    virtual bool show(const NotificationContent& content, std::int64_t id) = 0;
    // Takes a notification off the screen; an id that is not shown is ignored.
    virtual void close(std::int64_t id) = 0;
    // The notifications that are shown now, oldest first.
    virtual std::vector<ShownNotification> active() const = 0;
};

}  // namespace dorvatak::desktop
