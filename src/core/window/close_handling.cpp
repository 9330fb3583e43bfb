/*
 * On a close request, refreshes the window state first, because close_to_background then changes
 * the main window's full screen mode and visibility.
 */
#include "window/close_handling.hpp"

#include "tray/tray_menu.hpp"
#include "window/main_window.hpp"

namespace dorvatak::window {

void CloseHandling::close_requested(desktop::Application& app, desktop::Window& window) {
    window_state_.refresh(window);
    if (!installed_ || window.label() != main_label) return;
    close_to_background(window, tray::status_icon_shown(app) ? WayBack::status_icon : WayBack::none);
}

}  // namespace dorvatak::window
