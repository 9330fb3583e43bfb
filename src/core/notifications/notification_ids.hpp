#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace dorvatak::notifications {

// The ids the shell's notifications are shown under. The page may name one (1 to
// desktop::max_notification_id); otherwise the next one counting on from the highest seen
// that no notification on the screen has, wrapping round to 1 past the highest id, so that
// a new notification never replaces one the user still sees.
class NotificationIds {
public:
    // `asked` when the caller named one, else a fresh id; `is_shown` tells which ids are
    // on the screen now.
    std::int64_t choose(std::optional<std::int64_t> asked, const std::function<bool(std::int64_t)>& is_shown);

private:
    std::int64_t next_ = 1;
};

}  // namespace dorvatak::notifications
