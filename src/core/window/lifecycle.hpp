#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/application.hpp"
#include "desktop/window.hpp"

namespace dorvatak::window {

// Shows the window with this label, then gives it focus; nothing when there is none. With a
// `launch_token` (the startup id of the launch that asked for it) the focus is given for
// that launch, which the desktop then counts as complete, window or not.
void show_and_focus(desktop::Application& app, std::string_view label, std::string_view launch_token = {});

enum class MainWindow { present, absent };

// The window steps of the setup routine: pulls the main window back onto its monitor.
// Tells the caller whether the main window exists, since only then is the close handler
// installed on it.
MainWindow prepare_main_window(desktop::Application& app);

// How the user can bring a window back that is not on the screen.
enum class WayBack {
    status_icon,  // a panel or system tray shows the shell's icon, with its menu
    none,         // nothing but the window's own entry in the task switcher or dock
};

// The close handler's answer to a close request of the main window, which the backend has
// already kept from closing: the window leaves full screen and goes to the background, so
// that the application goes on. It is hidden while the status icon offers a way back, and
// only minimized while nothing does, so that it stays in the task switcher and the dock.
void close_to_background(desktop::Window& main_window, WayBack way_back);

// The operating system asks the running application to re-open (a click on its launcher).
void on_reopen(desktop::Application& app);

}  // namespace dorvatak::window
