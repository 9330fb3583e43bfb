#include "window/window_modes.hpp"

#include <algorithm>

#include "window/main_window.hpp"

namespace dorvatak::window {

namespace {

// Limits `value` to [lower, lower + extent - margin]. A work area narrower (or lower) than
// the margin leaves that range empty; the range then collapses to its lower end, which puts
// the corner on the work area's left (or top) edge: inside the work area and as far from
// the far edge as the area allows, instead of leaving the window wherever it was, which may
// be off every display. Everything is computed in 64 bits, so that no coordinate or extent
// of the 32-bit ranges can overflow; the result always lies between `lower` and `value` and
// therefore fits 32 bits again.
std::int32_t clamp_coordinate(std::int32_t value, std::int32_t lower, std::uint32_t extent, std::int64_t margin) {
    const std::int64_t low = lower;
    const std::int64_t high = std::max(low, low + std::int64_t{extent} - margin);
    return static_cast<std::int32_t>(std::clamp(std::int64_t{value}, low, high));
}

}  // namespace

void compact_window(desktop::Application& app, double width, double height) {
    auto* window = app.window(main_label);
    if (window == nullptr) return;
    window->set_fullscreen(false);
    window->set_min_content_size(std::nullopt);
    window->set_decorations(false);
    window->set_always_on_top(true);
    window->set_content_size(LogicalSize{width, height});
}

void restore_window(desktop::Application& app) {
    auto* window = app.window(main_label);
    if (window == nullptr) return;
    window->set_always_on_top(false);
    window->set_decorations(true);
    window->set_min_content_size(normal_min_content_size);
    window->set_content_size(normal_content_size);
    window->center();
}

std::optional<PhysicalPosition> clamped_position(PhysicalPosition position, const PhysicalRect& work_area) {
    const PhysicalPosition clamped{
        clamp_coordinate(position.x, work_area.x, work_area.width, right_clamping_margin),
        clamp_coordinate(position.y, work_area.y, work_area.height, bottom_clamping_margin),
    };
    if (clamped == position) return std::nullopt;
    return clamped;
}

void clamp_main(desktop::Application& app) {
    auto* window = app.window(main_label);
    if (window == nullptr) return;
    const auto position = window->outer_position();
    const auto monitor = window->current_monitor();
    if (!position || !monitor) return;
    const auto target = clamped_position(*position, monitor->work_area);
    if (!target) return;
    window->set_outer_position(*target);
}

}  // namespace dorvatak::window
