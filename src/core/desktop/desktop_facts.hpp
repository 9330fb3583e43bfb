#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dorvatak::desktop {

// The window system the shell's windows are on.
enum class Session { x11, wayland };

// What shows the shell's status icons in a panel right now.
enum class StatusIconHost { none, status_notifier, xembed };

enum class ColorScheme { light, dark };

// The desktop's notification server as it describes itself.
struct NotificationServer {
    std::string name;
    // As the server lists them: "actions", "body", "body-markup", "persistence", ...
    std::vector<std::string> capabilities;

    bool operator==(const NotificationServer&) const = default;
};

// What a desktop can do, as its backend reports it each time the core asks. Every facility
// of Application exists on every desktop; where a desktop lacks one, its backend says so
// here, and the core tells the page "not available" from these facts instead of calling it.
struct DesktopFacts {
    // A notification server is reachable: notifications can be shown and clicked.
    bool notifications = false;
    // The page's own status icons can be put into a panel.
    bool status_icons = false;
    // Tasks can be run after a delay (Application::post_after).
    bool timers = false;
    // Encoded images can be read into pixels (Application::image_codec).
    bool image_decoding = false;
    // The page's menus can pop up or become a window's menu bar, and the about dialog shows
    // (Application::menu_presenter).
    bool menus = false;
    // Windows tell more than desktop::Window does and take the user's own gestures
    // (Application::window_details).
    bool window_details = false;

    // What the page is told of the desktop it runs on; the backend reports a change of any
    // of these through ShellEvents::desktop_changed.
    Session session = Session::x11;
    StatusIconHost status_icon_host = StatusIconHost::none;
    // Nothing while no notification server is reachable.
    std::optional<NotificationServer> notification_server;
    // Whether something shows a count on the application's launcher; nothing when the
    // desktop cannot tell.
    std::optional<bool> launcher_count;
    ColorScheme color_scheme = ColorScheme::light;

    bool operator==(const DesktopFacts&) const = default;
};

}  // namespace dorvatak::desktop
