#pragma once

#include <string_view>

#include "geometry.hpp"

namespace dorvatak::window {

// The shell's one window. Routines look it up by this label each time they act.
inline constexpr std::string_view main_label = "main";

// Only the main window's pages get the page bridge's script interface. The windows the page
// opens (pop-ups, the application's own new windows) get none: an object there would tell
// every site opened in them that the shell exists, and the access policy admits no window
// but `main` anyway.
constexpr bool gets_bridge(std::string_view label) { return label == main_label; }

// The main window's size and minimum size when it opens and whenever it comes back from
// compact mode.
inline constexpr LogicalSize normal_content_size{1280, 840};
inline constexpr LogicalSize normal_min_content_size{960, 600};

}  // namespace dorvatak::window
