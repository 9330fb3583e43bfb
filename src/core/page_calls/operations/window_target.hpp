#pragma once

#include <optional>

#include "desktop/application.hpp"
#include "invocation.hpp"

namespace dorvatak::operations {

// The window that an operation's "label" names.
struct WindowTarget {
    desktop::Window* window;
    desktop::WindowDetails* details;  // nullptr when the desktop has none for it
};

// Decodes "label" and looks the window up. A label that names no window rejects the call:
//   invalid args `label` for command `window.title`: there is no window labelled "other"
std::optional<WindowTarget> window_target(Invocation& invocation, desktop::Application& app);

// The target's details, or nothing after rejecting the call with
//   `window.title` is not available on this desktop
desktop::WindowDetails* details_or_reject(Invocation& invocation, const WindowTarget& target);

}  // namespace dorvatak::operations
