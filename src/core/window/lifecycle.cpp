#include "window/lifecycle.hpp"

#include "window/main_window.hpp"
#include "window/window_modes.hpp"

namespace dorvatak::window {

void show_and_focus(desktop::Application& app, std::string_view label, std::string_view launch_token) {
    auto* window = app.window(label);
    if (window == nullptr) {
        // The desktop's launch feedback would otherwise wait for a window until it gives up.
        if (!launch_token.empty()) app.complete_launch(launch_token);
        return;
    }
    window->show();
    if (launch_token.empty()) {
        window->focus();
    } else {
        window->focus_for_launch(launch_token);
    }
}

MainWindow prepare_main_window(desktop::Application& app) {
    if (app.window(main_label) == nullptr) return MainWindow::absent;
    clamp_main(app);
    return MainWindow::present;
}

void close_to_background(desktop::Window& main_window, WayBack way_back) {
    // Both requests go out on every close, in full screen or not: leaving full screen costs
    // nothing when the window is not in it, and the window then comes back as a normal one.
    main_window.set_fullscreen(false);
    // A hidden window with no icon to bring it back would leave the user no way back and
    // no way to quit.
    if (way_back == WayBack::status_icon) {
        main_window.hide();
    } else {
        main_window.minimize();
    }
}

void on_reopen(desktop::Application& app) { show_and_focus(app, main_label); }

}  // namespace dorvatak::window
