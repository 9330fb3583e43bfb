#pragma once

#include "desktop/application.hpp"
#include "desktop/window.hpp"
#include "window/lifecycle.hpp"
#include "window_state/window_state_service.hpp"

namespace dorvatak::window {

// What the shell does when a window is asked to close, by the window manager's close button
// or by a menu's close item alike: the window's state is taken as it stands, and the main
// window, once the close handler is installed, goes to the background instead of closing.
class CloseHandling {
public:
    explicit CloseHandling(window_state::WindowStateService& window_state) : window_state_(window_state) {}

    // The setup routine installs the close handler when it found the main window.
    void install(MainWindow main_window) { installed_ = main_window == MainWindow::present; }

    void close_requested(desktop::Application& app, desktop::Window& window);

private:
    window_state::WindowStateService& window_state_;
    bool installed_ = false;
};

}  // namespace dorvatak::window
