#include "window/hidden_page_timers.hpp"

#include "window/main_window.hpp"

namespace dorvatak::window {

void HiddenPageTimers::visibility_changed(desktop::Application& app, desktop::ViewControls& controls, bool visible) {
    if (visible == !hidden_) return;
    hidden_ = !visible;
    const std::uint64_t hiding = ++*hiding_;
    if (visible) {
        if (throttling_ != desktop::TimerThrottling::usual) {
            throttling_ = desktop::TimerThrottling::usual;
            controls.set_timer_throttling(throttling_);
        }
        return;
    }
    // Without timers the usual throttling simply stays.
    if (!app.facts().timers) return;
    // The window's controls are looked up again when the timer fires: the window may be gone.
    std::weak_ptr<std::uint64_t> current = hiding_;
    app.post_after(delay_, [this, current, hiding, &app] {
        const auto alive = current.lock();
        if (!alive || *alive != hiding) return;
        desktop::ViewControls* main = app.view_controls(main_label);
        if (!main) return;
        throttling_ = desktop::TimerThrottling::strong;
        main->set_timer_throttling(throttling_);
    });
}

}  // namespace dorvatak::window
