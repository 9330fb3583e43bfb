#pragma once

namespace dorvatak::desktop {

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

    bool operator==(const DesktopFacts&) const = default;
};

}  // namespace dorvatak::desktop
