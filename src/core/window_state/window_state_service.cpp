#include "window_state/window_state_service.hpp"

#include <algorithm>

namespace dorvatak::window_state {

void WindowStateService::window_created(desktop::Window& window, const std::vector<Monitor>& monitors,
                                        Showing showing) {
    const std::string label(window.label());
    const auto saved = records_.find(label);
    if (saved == records_.end() || saved->second.is_default()) {
        WindowRecord& r = records_[label];
        r = WindowRecord{};
        // The window is not on the screen yet: the place the toolkit names now is only its
        // guess. The place comes with the window manager's placement, the first move seen.
        if (const auto size = window.inner_size(); size && size->width > 0 && size->height > 0) {
            r.width = size->width;
            r.height = size->height;
        }
        tracked_.insert(label);
        unplaced_.insert(label);
        if (showing == Showing::later) return;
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
    if (r.visible && showing == Showing::now) {
        window.show();
        window.focus();
    }
    applying_.erase(label);
    tracked_.insert(label);
    if (const auto it = unplaced_.find(label); it != unplaced_.end()) unplaced_.erase(it);
}

void WindowStateService::window_moved(const desktop::Window& window, PhysicalPosition position) {
    const auto label = window.label();
    // A hidden window is on no screen; what it reports is no place the user left it.
    if (!tracked(label) || applying_.count(label) || window.is_minimized() || !window.is_visible()) return;
    auto& r = records_[std::string(label)];
    if (take_unplaced(label)) return place(r, position);
    if (r.x == position.x && r.y == position.y) return;
    r.prev_x = r.x;
    r.prev_y = r.y;
    r.x = position.x;
    r.y = position.y;
}

void WindowStateService::window_resized(const desktop::Window& window, PhysicalSize size) {
    const auto label = window.label();
    if (!tracked(label) || applying_.count(label) || window.is_minimized() || window.is_maximized()) return;
    if (size.width == 0 || size.height == 0) return;
    auto& r = records_[std::string(label)];
    r.width = size.width;
    r.height = size.height;
}

void WindowStateService::refresh(const desktop::Window& window) {
    const auto label = window.label();
    if (!tracked(label)) return;
    auto& r = records_[std::string(label)];
    r.maximized = window.is_maximized();
    r.fullscreen = window.is_fullscreen();
    r.decorated = window.is_decorated();
    r.visible = window.is_visible();
    // A minimized or maximized window keeps its last normal size and position, and a hidden
    // one the size and position it last had on the screen: asked for its place, the toolkit
    // answers with where it would put a new window.
    if (r.maximized || window.is_minimized() || !r.visible) return;
    if (const auto size = window.inner_size(); size && size->width > 0 && size->height > 0) {
        r.width = size->width;
        r.height = size->height;
    }
    if (const auto position = window.outer_position()) {
        if (take_unplaced(label)) return place(r, *position);
        r.x = position->x;
        r.y = position->y;
    }
}

bool WindowStateService::take_unplaced(std::string_view label) {
    const auto it = unplaced_.find(label);
    if (it == unplaced_.end()) return false;
    unplaced_.erase(it);
    return true;
}

void WindowStateService::place(WindowRecord& r, PhysicalPosition position) {
    // The first place on the screen: no move has happened yet, so there is no other place
    // before it.
    r.x = r.prev_x = position.x;
    r.y = r.prev_y = position.y;
}

}  // namespace dorvatak::window_state
