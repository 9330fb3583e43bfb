/*
 * Answers questions about the desktop by asking GDK, GLib or Xlib during the call, with no state
 * of its own between calls. The session and pointer functions branch on whether the default
 * display is an X11 one. An answer that the desktop cannot give comes back as an empty optional,
 * so callers of those functions have to check. Finding the primary monitor relies on
 * `display_monitors()` listing monitors in GDK's index order.
 */
#include "platform/gtk/desktop_facts.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/main_window.hpp"

namespace dorvatak::gtk {

namespace {

// GLib returns null for a folder that the user's configuration does not define, and it keeps
// ownership of the string, hence the copy.
std::optional<std::string> special(GUserDirectory directory) {
    const char* path = g_get_user_special_dir(directory);
    if (!path) return std::nullopt;
    return std::string(path);
}

}  // namespace

desktop::Session display_session() {
    // The shell asks GDK for X11 first; a Wayland display is what anything else is here.
    GdkDisplay* display = gdk_display_get_default();
    // Having no default display at all also yields `wayland`.
    return display && GDK_IS_X11_DISPLAY(display) ? desktop::Session::x11 : desktop::Session::wayland;
}

std::optional<PhysicalPosition> pointer_position() {
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display)) {
        // From the X server, which counts desktop pixels; GDK would round to scaled units.
        Display* x_display = GDK_DISPLAY_XDISPLAY(display);
        ::Window root = None;
        ::Window child = None;
        // Only the root coordinates `x` and `y` are used; the other variables exist because Xlib
        // writes through every pointer.
        int x = 0;
        int y = 0;
        int window_x = 0;
        int window_y = 0;
        unsigned mask = 0;
        // False means the pointer is on another X screen; GDK is then asked instead. At scale 2, a
        // pointer at pixel 1001 is reported here as 1001, while GDK's whole units would give 500
        // and so 1000.
        if (XQueryPointer(x_display, DefaultRootWindow(x_display), &root, &child, &x, &y, &window_x, &window_y,
                          &mask)) {
            return PhysicalPosition{x, y};
        }
    }
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // A seat can lack a pointer, and without a display there is no seat to ask.
    if (!pointer) return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // X11 scales every monitor alike, so the factor of the monitor under the pointer is the
    // factor of the whole desktop.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    // GDK's position is in scaled units: at factor 2, (500, 300) becomes (1000, 600). With no
    // monitor found, the position is passed on unscaled.
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return PhysicalPosition{x * scale, y * scale};
}

std::optional<Monitor> primary_display_monitor() {
    const auto monitors = display_monitors();
    if (monitors.empty()) return std::nullopt;
    GdkDisplay* display = gdk_display_get_default();
    // The index is bounded by both counts, as the two lists come from separate queries and
    // `monitors[i]` must exist.
    for (int i = 0, n = display ? gdk_display_get_n_monitors(display) : 0; i < n && i < int(monitors.size()); ++i) {
        if (gdk_monitor_is_primary(gdk_display_get_monitor(display, i))) return monitors[std::size_t(i)];
    }
    // The one-pixel rectangle stands for the origin: a monitor at (0, 0) meets it, one starting at
    // (1920, 0) does not.
    for (const Monitor& monitor : monitors) {
        if (monitor.geometry.intersects(PhysicalRect{0, 0, 1, 1})) return monitor;
    }
    return monitors.front();
}

// The base directories always yield a path, though nothing checks that it exists. The user folders
// go through `special` and may be empty.
std::optional<std::string> user_directory_path(desktop::UserDirectory directory) {
    using desktop::UserDirectory;
    switch (directory) {
    case UserDirectory::home: return std::string(g_get_home_dir());
    case UserDirectory::config: return std::string(g_get_user_config_dir());
    case UserDirectory::data: return std::string(g_get_user_data_dir());
    case UserDirectory::cache: return std::string(g_get_user_cache_dir());
    case UserDirectory::state: return std::string(g_get_user_state_dir());
    // GLib falls back to the cache directory when XDG_RUNTIME_DIR is not set.
    case UserDirectory::runtime: return std::string(g_get_user_runtime_dir());
    case UserDirectory::temp: return std::string(g_get_tmp_dir());
    case UserDirectory::desktop: return special(G_USER_DIRECTORY_DESKTOP);
    case UserDirectory::documents: return special(G_USER_DIRECTORY_DOCUMENTS);
    case UserDirectory::downloads: return special(G_USER_DIRECTORY_DOWNLOAD);
    case UserDirectory::music: return special(G_USER_DIRECTORY_MUSIC);
    case UserDirectory::pictures: return special(G_USER_DIRECTORY_PICTURES);
    case UserDirectory::videos: return special(G_USER_DIRECTORY_VIDEOS);
    case UserDirectory::public_share: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case UserDirectory::templates: return special(G_USER_DIRECTORY_TEMPLATES);
    }
    // Reached only by a value that has no case above.
    return std::nullopt;
}

// These functions ask the loaded libraries; the version macros would give the headers used for the
// build.
std::string platform_libraries_version() {
    const auto dotted = [](unsigned major, unsigned minor, unsigned micro) {
        return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
    };
    return "GTK " + dotted(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()) + ", WebKitGTK " +
           dotted(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version());
}

}  // namespace dorvatak::gtk
