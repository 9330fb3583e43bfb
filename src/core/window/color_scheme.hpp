#pragma once

#include <optional>

#include "desktop/application.hpp"
#include "desktop/desktop_facts.hpp"

namespace dorvatak::window {

// The main window follows the desktop's light or dark style: its page (`prefers-color-scheme`)
// and the shell's own bars and dialogs take the scheme the desktop reports, before the first
// document loads and again each time the desktop changes it. The window's `theme` is not
// configured, so nothing overrides the desktop.
class ColorSchemeFollower {
public:
    // The desktop's facts may have changed, or the main window has just been made: the
    // window gets the desktop's scheme when it does not show it yet.
    void follow(desktop::Application& app);

    // What the main window was last given; nothing before the window existed.
    std::optional<desktop::ColorScheme> shown() const { return shown_; }

private:
    std::optional<desktop::ColorScheme> shown_;
};

}  // namespace dorvatak::window
