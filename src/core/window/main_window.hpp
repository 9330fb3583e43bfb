#pragma once

#include <string_view>

namespace dorvatak::window {

// The shell's one window. Routines look it up by this label each time they act.
inline constexpr std::string_view main_label = "main";

}  // namespace dorvatak::window
