#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvatak::desktop {

struct NotificationContent {
    std::string title;
    std::string body;
    // A themed icon name or the absolute path of an image file, handed to the desktop's
    // notification server as it is; empty for none.
    std::string icon;
};

struct ShownNotification {
    std::int64_t id;
    NotificationContent content;
};

// The highest notification id, for the page and for the service alike: 2^31 - 1.
inline constexpr std::int64_t max_notification_id = 2147483647;

// The desktop's notification service. A click on a notification the shell showed brings
// the main window forward.
class Notifications {
public:
    virtual ~Notifications() = default;

    // Shows `content` under `id` (1 to max_notification_id), replacing the notification shown
    // under that id; without an id the service chooses one that is not shown, counting on
    // from the highest it has seen and wrapping round to 1 past max_notification_id. Returns
    // the id, or nothing when the desktop's notification server could not be reached.
    virtual std::optional<std::int64_t> show(const NotificationContent& content, std::optional<std::int64_t> id) = 0;
    // Takes a notification off the screen; an id that is not shown is ignored.
    virtual void close(std::int64_t id) = 0;
    // The notifications that are shown now, oldest first.
    virtual std::vector<ShownNotification> active() const = 0;
};

}  // namespace dorvatak::desktop
