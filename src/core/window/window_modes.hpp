#pragma once

#include <cstdint>
#include <optional>

#include "desktop/application.hpp"
#include "geometry.hpp"
#include "window/main_window.hpp"

namespace dorvatak::window {

// How far the window's top-left corner is kept from the right and bottom edges of the work
// area, so that enough of the title bar stays reachable to drag the window back.
inline constexpr std::int64_t right_clamping_margin = 80;
inline constexpr std::int64_t bottom_clamping_margin = 60;

// Makes the main window a small floating window without title bar or border, `width` ×
// `height` logical points, where it stands. The sizes are passed on as received.
void compact_window(desktop::Application& app, double width, double height);

// Brings the main window back to its normal presentation at the normal size, centred. The
// geometry it had before compact mode is not restored.
void restore_window(desktop::Application& app);

// Where the top-left corner `position` has to go so that it lies in `work_area`, inside the
// clamping margins; nothing when it already does.
std::optional<PhysicalPosition> clamped_position(PhysicalPosition position, const PhysicalRect& work_area);

// Pulls the main window's top-left corner back into the work area of its current monitor.
// Does nothing when the window, its position or its monitor cannot be found.
void clamp_main(desktop::Application& app);

}  // namespace dorvatak::window
