#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/application.hpp"
#include "liveness.hpp"

namespace dorvatak::window_state {

// The durable writes of the window state that the page asks for, at most one an interval.
// A call that comes less than an interval after the last write waits for one write at the
// end of the interval, made with the state as it is then: a burst of calls costs one write,
// no call goes unanswered, and the state written is always the latest.
class SaveThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds interval{1000};

    explicit SaveThrottle(std::function<Clock::time_point()> now = &Clock::now) : now_(std::move(now)) {}
    SaveThrottle(const SaveThrottle&) = delete;
    SaveThrottle& operator=(const SaveThrottle&) = delete;

    // Asks for a write. `write` makes one (true when it succeeded); the latest call's is the
    // one used. `done` hears whether the write that covered this call succeeded. On a desktop
    // without timers every call writes at once.
    void request(desktop::Application& app, std::function<bool()> write, std::function<void(bool written)> done);

    // The exit has written the state itself: every call still waiting hears `written`, and
    // no later write is made for them.
    void settle(bool written);

    std::size_t waiting() const { return waiting_.size(); }

private:
    void write_now();

    std::function<Clock::time_point()> now_;
    std::optional<Clock::time_point> last_write_;
    std::function<bool()> write_;
    std::vector<std::function<void(bool)>> waiting_;
    bool scheduled_ = false;
    // The timer's task may outlive the throttle; it asks this whether the throttle is still there.
    Liveness alive_;
};

}  // namespace dorvatak::window_state
