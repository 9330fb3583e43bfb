/*
 * Registers the calls with which the page reads and changes its window, and those that ask the
 * application about monitors and the cursor. Handlers that concern a window first find the one the
 * call names; the wrappers at the top hold that step, so a body is run only with a window, or a
 * window and its details, that exist. Details may be missing: a few calls then answer from the
 * window itself, while the others stop. Calls that change the window answer with null afterwards.
 */
#include <vector>

#include "core/dispatch/arguments.hpp"
#include "core/operations/operation_replies.hpp"
#include "core/operations/operation_table.hpp"
#include "core/operations/window_target.hpp"
#include "core/window/main_window.hpp"

namespace dorvatak::operations {

namespace {

using platform::Application;
using platform::Window;
using platform::WindowDetails;

// An operation on the window named by "label" that reads or changes it through `body`.
template <typename Body>
OperationHandler on_window(Body body) {
    // The body is captured by value, because the handler is stored in the table and runs after
    // this function has returned.
    return [body](Invocation& invocation, Application& app) {
        auto target = window_target(invocation, app);
        if (!target) return;
        body(invocation, *target->window);
    };
}

// The same, for what only the window's details can tell or do.
template <typename Body>
OperationHandler on_details(Body body) {
    // The window and the details are handed over as references reached through the local target,
    // so a body should use them during the call and not keep them.
    return [body](Invocation& invocation, Application& app) {
        auto target = window_target(invocation, app);
        if (!target) return;
        auto* details = details_or_reject(invocation, *target);
        if (!details) return;
        body(invocation, *target->window, *details);
    };
}

// Makes a handler whose whole answer is what the query returns for the window.
template <typename Query>
OperationHandler window_flag(Query query) {
    return on_window([query](Invocation& invocation, Window& window) { resolve(invocation, query(window)); });
}

// Serves strings as well as flags: the title and the theme are answered through here too.
template <typename Query>
OperationHandler details_flag(Query query) {
    return on_details([query](Invocation& invocation, Window&, WindowDetails& details) {
        resolve(invocation, query(details));
    });
}

// Starts from an explicit array, because a default Json is null, and having no monitors must still
// give a list.
Json monitors_json(const std::vector<Monitor>& monitors) {
    Json list = Json::array();
    for (const Monitor& monitor : monitors) list.push_back(monitor_json(monitor));
    return list;
}

}  // namespace

void add_window_operations(bridge::CallRegistry& registry, OperationContext&) {
    GroupAdder table(registry, "window");
    table.add("window.all", [](Invocation& invocation, Application& app) {
        Json labels = Json::array();
        if (app.window(window::main_label)) labels.push_back(window::main_label);
        resolve(invocation, std::move(labels));
    });

    table.add("window.scale_factor", [](Invocation& invocation, Application& app) {
        auto target = window_target(invocation, app);
        if (!target) return;
        // The details' own factor comes first and ends the call, so the monitor is not asked when
        // they exist.
        if (target->details) return resolve(invocation, target->details->scale_factor());
        // Without details the monitor's factor is the best answer there is.
        const auto monitor = target->window->current_monitor();
        // A window on no known monitor is reported as unscaled, so the page always gets a number
        // it can multiply by.
        resolve(invocation, monitor ? monitor->scale_factor : 1.0);
    });
    table.add("window.inner_position", on_details([](Invocation& invocation, Window&, WindowDetails& details) {
        resolve(invocation, optional_json(details.inner_position(), position_json));
    }));
    // The details are exact to the pixel; the window's own answers are the fallback.
    table.add("window.outer_position", [](Invocation& invocation, Application& app) {
        auto target = window_target(invocation, app);
        if (!target) return;
        // The choice rests on whether details exist, not on whether they know the position: when
        // they return none, the window is not asked as well.
        const auto position = target->details ? target->details->outer_position() : target->window->outer_position();
        resolve(invocation, optional_json(position, position_json));
    });
    table.add("window.inner_size", [](Invocation& invocation, Application& app) {
        auto target = window_target(invocation, app);
        if (!target) return;
        // Chosen as for the outer position, so the two sources are not mixed within one answer.
        const auto size = target->details ? target->details->inner_size() : target->window->inner_size();
        resolve(invocation, optional_json(size, size_json));
    });
    table.add("window.outer_size", on_details([](Invocation& invocation, Window&, WindowDetails& details) {
        resolve(invocation, optional_json(details.outer_size(), size_json));
    }));

    table.add("window.is_fullscreen", window_flag([](const Window& w) { return w.is_fullscreen(); }));
    table.add("window.is_minimized", window_flag([](const Window& w) { return w.is_minimized(); }));
    table.add("window.is_maximized", window_flag([](const Window& w) { return w.is_maximized(); }));
    table.add("window.is_visible", window_flag([](const Window& w) { return w.is_visible(); }));
    table.add("window.is_decorated", window_flag([](const Window& w) { return w.is_decorated(); }));
    table.add("window.is_focused", details_flag([](const WindowDetails& d) { return d.is_focused(); }));
    table.add("window.is_resizable", details_flag([](const WindowDetails& d) { return d.is_resizable(); }));
    table.add("window.is_maximizable", details_flag([](const WindowDetails& d) { return d.is_maximizable(); }));
    table.add("window.is_minimizable", details_flag([](const WindowDetails& d) { return d.is_minimizable(); }));
    table.add("window.is_closable", details_flag([](const WindowDetails& d) { return d.is_closable(); }));
    table.add("window.is_enabled", details_flag([](const WindowDetails& d) { return d.is_enabled(); }));
    table.add("window.is_always_on_top", details_flag([](const WindowDetails& d) { return d.is_always_on_top(); }));
    table.add("window.title", details_flag([](const WindowDetails& d) { return d.title(); }));
    table.add("window.theme", details_flag([](const WindowDetails& d) {
        // Any theme other than dark is reported as light, so the page has just two strings to
        // handle.
        return d.theme() == platform::Theme::dark ? "dark" : "light";
    }));

    table.add("window.current_monitor", on_window([](Invocation& invocation, Window& window) {
        resolve(invocation, optional_json(window.current_monitor(), monitor_json));
    }));
    // The monitor questions from here on, and the cursor's, concern the whole desktop: no label is
    // read and no window need exist.
    table.add("window.primary_monitor", [](Invocation& invocation, Application& app) {
        resolve(invocation, optional_json(app.primary_monitor(), monitor_json));
    });
    table.add("window.available_monitors", [](Invocation& invocation, Application& app) {
        resolve(invocation, monitors_json(app.monitors()));
    });
    table.add("window.monitor_from_point", [](Invocation& invocation, Application& app) {
        // Coordinates may be fractions, and x is decoded first, so with both missing the failure
        // concerns x.
        const auto x = take(invocation, dispatch::number_argument(invocation.payload, invocation.command, "x"));
        if (!x) return;
        const auto y = take(invocation, dispatch::number_argument(invocation.payload, invocation.command, "y"));
        if (!y) return;
        for (const Monitor& monitor : app.monitors()) {
            const PhysicalRect& g = monitor.geometry;
            // The left and top edges belong to a monitor, the right and bottom ones do not, so a
            // point on the seam between two neighbours belongs to one of them. With monitors 1920
            // wide at x 0 and x 1920, 1919.5 is on the first and 1920 on the second. The casts
            // make the sums in double, where no integer can overflow. Where monitors overlap, the
            // first in the list wins.
            if (*x >= g.x && *x < double(g.x) + g.width && *y >= g.y && *y < double(g.y) + g.height) {
                return resolve(invocation, monitor_json(monitor));
            }
        }
        // A point in a gap or beyond the monitors is a valid question whose answer is null.
        resolve(invocation, nullptr);
    });
    table.add("window.cursor_position", [](Invocation& invocation, Application& app) {
        resolve(invocation, optional_json(app.cursor_position(), position_json));
    });

    // Android and iOS ideas: a desktop window has no activity and no scene.
    table.add("window.activity_name", on_window([](Invocation& invocation, Window&) { resolve(invocation, nullptr); }));
    // The label is still looked up first, so a call that names no existing window does not reach
    // this null.
    table.add("window.scene_identifier",
              on_window([](Invocation& invocation, Window&) { resolve(invocation, nullptr); }));

    table.add("window.toggle_maximize", on_window([](Invocation& invocation, Window& window) {
        // The new state is the opposite of what the window reports at this moment; the page sends
        // none.
        window.set_maximized(!window.is_maximized());
        resolve(invocation, nullptr);
    }));
    // The null carries no state; a page that needs the outcome asks window.is_visible.
    table.add("window.show", on_window([](Invocation& invocation, Window& window) {
        window.show();
        resolve(invocation, nullptr);
    }));
    table.add("window.hide", on_window([](Invocation& invocation, Window& window) {
        window.hide();
        resolve(invocation, nullptr);
    }));
    table.add("window.set_focus", on_window([](Invocation& invocation, Window& window) {
        window.focus();
        resolve(invocation, nullptr);
    }));
    // Dragging is offered by the details, hence the other wrapper: without details the call stops
    // before this body.
    table.add("window.start_dragging", on_details([](Invocation& invocation, Window&, WindowDetails& details) {
        details.start_dragging();
        resolve(invocation, nullptr);
    }));
}

}  // namespace dorvatak::operations
