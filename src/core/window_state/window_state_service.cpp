#include "core/window_state/window_state_service.hpp"

#include <algorithm>

namespace dorvatak::window_state {

void WindowStateService::window_created(platform::Window& window, const std::vector<Monitor>& monitors) {
    const std::string label(window.label());
    const auto saved = records_.find(label);
    if (saved == records_.end() || saved->second.is_default()) {
        records_[label] = WindowRecord{};
        tracked_.insert(label);
        refresh(window);
        window.show();
        window.focus();
        return;
    }

    applying_.insert(label);
    const WindowRecord r = saved->second;
    window.set_decorations(r.decorated);
    // A maximized window was moved to the monitor's corner by the maximize itself; its own
    // place is where it stood before that move.
    const PhysicalPosition position = r.maximized ? PhysicalPosition{r.prev_x, r.prev_y} : PhysicalPosition{r.x, r.y};
    const PhysicalRect rect{position.x, position.y, r.width, r.height};
    const bool on_a_monitor =
        std::any_of(monitors.begin(), monitors.end(), [&](const Monitor& m) { return m.geometry.intersects(rect); });
    if (on_a_monitor) window.set_outer_position(position);
    window.set_content_size(PhysicalSize{r.width, r.height});
    if (r.maximized) window.set_maximized(true);
    window.set_fullscreen(r.fullscreen);
    // The window is created visible; a record saved while hidden never hides it again.
    if (r.visible) {
        window.show();
        window.focus();
    }
    applying_.erase(label);
    tracked_.insert(label);
}

void WindowStateService::window_moved(const platform::Window& window, PhysicalPosition position) {
    const auto label = window.label();
    if (!tracked(label) || applying_.count(label) || window.is_minimized()) return;
    auto& r = records_[std::string(label)];
    if (r.x == position.x && r.y == position.y) return;
    r.prev_x = r.x;
    r.prev_y = r.y;
    r.x = position.x;
    r.y = position.y;
}

void WindowStateService::window_resized(const platform::Window& window, PhysicalSize size) {
    const auto label = window.label();
    if (!tracked(label) || applying_.count(label) || window.is_minimized() || window.is_maximized()) return;
    if (size.width == 0 || size.height == 0) return;
    auto& r = records_[std::string(label)];
    r.width = size.width;
    r.height = size.height;
}

void WindowStateService::refresh(const platform::Window& window) {
    const auto label = window.label();
    if (!tracked(label)) return;
    auto& r = records_[std::string(label)];
    r.maximized = window.is_maximized();
    r.fullscreen = window.is_fullscreen();
    r.decorated = window.is_decorated();
    r.visible = window.is_visible();
    // A minimized or maximized window keeps its last normal size and position.
    if (r.maximized || window.is_minimized()) return;
    if (const auto size = window.inner_size(); size && size->width > 0 && size->height > 0) {
        r.width = size->width;
        r.height = size->height;
    }
    if (const auto position = window.outer_position()) {
        r.x = position->x;
        r.y = position->y;
    }
}

}  // namespace dorvatak::window_state
