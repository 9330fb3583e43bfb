#pragma once

#include <optional>
#include <string>

#include "desktop/desktop_facts.hpp"
#include "desktop/user_directories.hpp"
#include "geometry.hpp"

namespace dorvatak::gtk {

// Facts about the desktop as a whole, read from GDK and GLib each time.

// The window system of the default display.
desktop::Session display_session();

// The pointer in desktop pixels.
std::optional<PhysicalPosition> pointer_position();

// The monitor that the desktop calls primary; a display that names none (a bare X server
// without a RandR primary output) has the monitor holding the origin, or else its first.
std::optional<Monitor> primary_display_monitor();

// XDG base and user directories as GLib resolves them.
std::optional<std::string> user_directory_path(desktop::UserDirectory directory);

// "GTK 3.24.38, WebKitGTK 2.50.6": the libraries in use at run time.
std::string platform_libraries_version();

}  // namespace dorvatak::gtk
