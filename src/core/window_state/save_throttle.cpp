/*
 * Collects the callers' callbacks in one queue, which is answered by an immediate write, by a
 * single pending timer or by settle. While scheduled_ is set, a further request only replaces the
 * write function and joins the queue.
 */
#include "window_state/save_throttle.hpp"

namespace dorvatak::window_state {

void SaveThrottle::request(desktop::Application& app, std::function<bool()> write,
                           std::function<void(bool written)> done) {
    write_ = std::move(write);
    waiting_.push_back(std::move(done));
    if (scheduled_) return;
    const auto now = now_();
    if (!last_write_ || now - *last_write_ >= interval) return write_now();
    // Rounded up so that the timer cannot fire before the interval is over: 749.6 ms left become
    // 750.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(interval - (now - *last_write_));
    // Without timers the write cannot wait, so it happens now.
    if (!app.facts().timers) return write_now();
    app.post_after(left, [this, alive = alive_.watcher()] {
        if (alive.expired() || !scheduled_) return;
        scheduled_ = false;
        write_now();
    });
    scheduled_ = true;
}

void SaveThrottle::write_now() {
    if (waiting_.empty()) return;
    // Stamped before the outcome is known, so a failed write starts a new interval too.
    last_write_ = now_();
    const bool written = write_ ? write_() : false;
    // Answered from a copy: an answer may ask for the next write.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& done : waiting) done(written);
}

void SaveThrottle::settle(bool written) {
    scheduled_ = false;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& done : waiting) done(written);
}

}  // namespace dorvatak::window_state
