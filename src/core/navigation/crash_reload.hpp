#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "desktop/navigation.hpp"

namespace dorvatak::navigation {

// Without its web process a view stays blank and dead. The page is loaded again in a new
// one, and the user is told why it started over; a page that takes its process down on every
// load is loaded at most once every `min_interval`, so the shell does not spin.
class CrashReload {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds min_interval{5000};

    explicit CrashReload(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

    desktop::ProcessGoneVerdict process_gone(desktop::ProcessEnd end);
    // The reload asked for is due; the view reloads now.
    bool reload_due();

private:
    std::function<Clock::time_point()> now_;
    std::optional<Clock::time_point> last_reload_;
    bool reload_pending_ = false;
};

}  // namespace dorvatak::navigation
