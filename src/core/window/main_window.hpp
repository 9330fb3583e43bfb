#pragma once

#include <string_view>

#include "core/geometry.hpp"

namespace dorvatak::window {

// The shell's one window. Routines look it up by this label each time they act.
inline constexpr std::string_view main_label = "main";

// The main window's size and minimum size when it opens and whenever it comes back from
// compact mode.
inline constexpr LogicalSize normal_content_size{1280, 840};
inline constexpr LogicalSize normal_min_content_size{960, 600};

}  // namespace dorvatak::window
