#include "window/color_scheme.hpp"

#include "window/main_window.hpp"

namespace dorvatak::window {

void ColorSchemeFollower::follow(desktop::Application& app) {
    desktop::ViewControls* controls = app.view_controls(main_label);
    // Without a window there is nothing to draw; the next window is told whatever holds then.
    if (!controls) {
        shown_.reset();
        return;
    }
    const desktop::ColorScheme scheme = app.facts().color_scheme;
    // Another fact of the desktop changed (a panel, a notification server): the page is not
    // told the scheme again, which would send it a change event for nothing.
    if (shown_ == scheme) return;
    shown_ = scheme;
    controls->set_color_scheme(scheme);
}

}  // namespace dorvatak::window
