#include "notifications/notification_ids.hpp"

#include "desktop/notifications.hpp"

namespace dorvatak::notifications {

namespace {

std::int64_t after(std::int64_t id) { return id < desktop::max_notification_id ? id + 1 : 1; }

}  // namespace

std::int64_t NotificationIds::choose(std::optional<std::int64_t> asked,
                                     const std::function<bool(std::int64_t)>& is_shown) {
    if (asked) {
        if (*asked >= next_) next_ = after(*asked);
        return *asked;
    }
    // There are fewer notifications on the screen than ids, so a free one is always found.
    for (;;) {
        const std::int64_t id = next_;
        next_ = after(id);
        if (!is_shown(id)) return id;
    }
}

}  // namespace dorvatak::notifications
