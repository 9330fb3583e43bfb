#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "desktop/application.hpp"
#include "desktop/view_controls.hpp"

namespace dorvatak::window {

// How long the main window is out of sight before its page's timers may be throttled hard.
// Chromium aligns a hidden page's timers to once a minute after five minutes hidden; a tray
// text, a badge or a reminder that the page drives from a timer should not come later here
// than there.
inline constexpr std::chrono::minutes strong_timer_throttling_after{5};

// The timer policy of the main window's page while it is out of sight (hidden to the
// background or minimized). For its first five minutes the engine's usual throttling holds
// (a 1 s timer fires about every 2 s); after that the engine may stretch the page's timers
// (up to 20 s apart), which is where a hidden application spends its CPU and wake-ups. The
// moment the window shows again, the usual throttling is back. Only timers are stretched:
// what the network delivers (WebSocket messages, fetch answers), the shell's events to the
// page, notifications and the tray stay immediate.
class HiddenPageTimers {
public:
    explicit HiddenPageTimers(std::chrono::milliseconds delay = strong_timer_throttling_after) : delay_(delay) {}
    HiddenPageTimers(const HiddenPageTimers&) = delete;
    HiddenPageTimers& operator=(const HiddenPageTimers&) = delete;

    // The main window went out of sight (`visible` false) or came back. `controls` are the
    // main window's; the desktop reports each change once, but a repeat changes nothing.
    void visibility_changed(desktop::Application& app, desktop::ViewControls& controls, bool visible);

    desktop::TimerThrottling throttling() const { return throttling_; }

private:
    std::chrono::milliseconds delay_;
    bool hidden_ = false;
    desktop::TimerThrottling throttling_ = desktop::TimerThrottling::usual;
    // Which hiding a waiting timer belongs to: one that fires after the window came back (and
    // perhaps went again) is stale. Held weakly by the timer's task, which may outlive this.
    std::shared_ptr<std::uint64_t> hiding_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace dorvatak::window
