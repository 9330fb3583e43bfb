#pragma once

#include <optional>
#include <string>
#include <utility>

#include "geometry.hpp"
#include "page_calls/call_answers.hpp"

namespace dorvatak::operations {

// The JSON shapes the page's platform groups answer with, beside the bridge's answer set.

using bridge::reject;
using bridge::resolve;
using bridge::resolve_text;
using bridge::take;

// {"x": …, "y": …} and {"width": …, "height": …}, as the page reads positions and sizes.
inline Json position_json(PhysicalPosition position) { return Json{{"x", position.x}, {"y", position.y}}; }
inline Json size_json(PhysicalSize size) { return Json{{"width", size.width}, {"height", size.height}}; }

template <typename T, typename ToJson>
Json optional_json(const std::optional<T>& value, ToJson to_json) {
    return value ? to_json(*value) : Json(nullptr);
}

// {"name", "position", "size", "workArea": {"position", "size"}, "scaleFactor"}, all in
// physical pixels.
inline Json monitor_json(const Monitor& monitor) {
    const auto rect_position = [](const PhysicalRect& r) { return position_json({r.x, r.y}); };
    const auto rect_size = [](const PhysicalRect& r) { return size_json({r.width, r.height}); };
    return Json{{"name", monitor.name},
                {"position", rect_position(monitor.geometry)},
                {"size", rect_size(monitor.geometry)},
                {"workArea", {{"position", rect_position(monitor.work_area)}, {"size", rect_size(monitor.work_area)}}},
                {"scaleFactor", monitor.scale_factor}};
}

}  // namespace dorvatak::operations
