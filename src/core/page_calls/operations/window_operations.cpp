/*
 * Answers the page's calls about windows, monitors and the cursor. Calls aimed at a window go
 * through helpers that find the target, return early if there is none, and run a small body on the
 * window or on its details; the body itself resolves the invocation. Details are optional, so
 * calls that need them are refused where a window has none, while the others still work. Monitor
 * and cursor queries ask the application directly and take no window.
 */
#include <vector>

#include "page_calls/arguments/arguments.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "page_calls/operations/window_target.hpp"
#include "window/main_window.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;
using desktop::Window;
using desktop::WindowDetails;

// Reads or changes the window named by "label" through `body`.
template <typename Body>
void on_window(Invocation& invocation, Application& app, Body body) {
    const auto target = window_target(invocation, app);
    if (!target) return;
    // Nothing is answered after the body returns, so a body has to resolve the invocation itself,
    // or the page would get no reply from here.
    body(*target->window);
}

// The same, for what only the window's details can tell or do.
template <typename Body>
void on_details(Invocation& invocation, Application& app, Body body) {
    const auto target = window_target(invocation, app);
    if (!target) return;
    // The window may exist and still have no details. That case is rejected here, so bodies get a
    // reference and need no null check.
    auto* details = details_or_reject(invocation, *target);
    if (!details) return;
    body(*details);
}

// Answers with what `query` tells of the window, or of its details.
template <typename Query>
void window_flag(Invocation& invocation, Application& app, Query query) {
    // The query sees a const window, so a call made through this helper can read but not change
    // it.
    on_window(invocation, app, [&](const Window& window) { resolve(invocation, query(window)); });
}
// Despite the name the result need not be a flag: title and theme send text through the same
// helper.
template <typename Query>
void details_flag(Invocation& invocation, Application& app, Query query) {
    on_details(invocation, app, [&](const WindowDetails& details) { resolve(invocation, query(details)); });
}

// An empty vector gives an empty array, not null, so the page can always loop over the answer.
Json monitors_json(const std::vector<Monitor>& monitors) {
    Json list = Json::array();
    for (const Monitor& monitor : monitors) list.push_back(monitor_json(monitor));
    return list;
}

void all(Invocation& invocation, Application& app) {
    Json labels = Json::array();
    // Only the main window is looked for, so the answer is either its label alone or an empty
    // array.
    if (app.window(window::main_label)) labels.push_back(window::main_label);
    resolve(invocation, std::move(labels));
}

void scale_factor(Invocation& invocation, Application& app) {
    // Written without on_details on purpose of the fallback below: missing details are no failure
    // for this question.
    const auto target = window_target(invocation, app);
    if (!target) return;
    if (target->details) return resolve(invocation, target->details->scale_factor());
    // Without details the monitor's factor is the best answer there is.
    const auto monitor = target->window->current_monitor();
    // With no monitor known either, 1.0 is answered, meaning one physical pixel to a logical one.
    resolve(invocation, monitor ? monitor->scale_factor : 1.0);
}

void inner_position(Invocation& invocation, Application& app) {
    // The inner position needs the window's details, while the outer one below is told by the
    // window itself. For the sizes it is the other way round, so on a window without details
    // inner_size and outer_position still work.
    on_details(invocation, app, [&](WindowDetails& details) {
        resolve(invocation, optional_json(details.inner_position(), position_json));
    });
}

void outer_position(Invocation& invocation, Application& app) {
    on_window(invocation, app, [&](const Window& window) {
        resolve(invocation, optional_json(window.outer_position(), position_json));
    });
}

void inner_size(Invocation& invocation, Application& app) {
    on_window(invocation, app,
              [&](const Window& window) { resolve(invocation, optional_json(window.inner_size(), size_json)); });
}

void outer_size(Invocation& invocation, Application& app) {
    on_details(invocation, app,
               [&](WindowDetails& details) { resolve(invocation, optional_json(details.outer_size(), size_json)); });
}

void is_fullscreen(Invocation& invocation, Application& app) {
    window_flag(invocation, app, [](const Window& w) { return w.is_fullscreen(); });
}
void is_minimized(Invocation& invocation, Application& app) {
    window_flag(invocation, app, [](const Window& w) { return w.is_minimized(); });
}
void is_maximized(Invocation& invocation, Application& app) {
    window_flag(invocation, app, [](const Window& w) { return w.is_maximized(); });
}
void is_visible(Invocation& invocation, Application& app) {
    window_flag(invocation, app, [](const Window& w) { return w.is_visible(); });
}
void is_decorated(Invocation& invocation, Application& app) {
    window_flag(invocation, app, [](const Window& w) { return w.is_decorated(); });
}
// From here down to theme the answers come from the details, so these calls are rejected for a
// window without them; the flags above need the window only.
void is_focused(Invocation& invocation, Application& app) {
    details_flag(invocation, app, [](const WindowDetails& d) { return d.is_focused(); });
}
void is_resizable(Invocation& invocation, Application& app) {
    details_flag(invocation, app, [](const WindowDetails& d) { return d.is_resizable(); });
}
void is_maximizable(Invocation& invocation, Application& app) {
    details_flag(invocation, app, [](const WindowDetails& d) { return d.is_maximizable(); });
}
void is_minimizable(Invocation& invocation, Application& app) {
    details_flag(invocation, app, [](const WindowDetails& d) { return d.is_minimizable(); });
}
void is_closable(Invocation& invocation, Application& app) {
    details_flag(invocation, app, [](const WindowDetails& d) { return d.is_closable(); });
}
void is_enabled(Invocation& invocation, Application& app) {
    details_flag(invocation, app, [](const WindowDetails& d) { return d.is_enabled(); });
}
void is_always_on_top(Invocation& invocation, Application& app) {
    details_flag(invocation, app, [](const WindowDetails& d) { return d.is_always_on_top(); });
}
void title(Invocation& invocation, Application& app) {
    details_flag(invocation, app, [](const WindowDetails& d) { return d.title(); });
}
void theme(Invocation& invocation, Application& app) {
    // Every theme other than dark is reported as light, so the page sees just these two words.
    details_flag(invocation, app,
                 [](const WindowDetails& d) { return d.theme() == desktop::Theme::dark ? "dark" : "light"; });
}

void current_monitor(Invocation& invocation, Application& app) {
    on_window(invocation, app,
              [&](Window& window) { resolve(invocation, optional_json(window.current_monitor(), monitor_json)); });
}

void primary_monitor(Invocation& invocation, Application& app) {
    // No label is read here: the answer does not depend on a window.
    resolve(invocation, optional_json(app.primary_monitor(), monitor_json));
}

void available_monitors(Invocation& invocation, Application& app) {
    resolve(invocation, monitors_json(app.monitors()));
}

void monitor_from_point(Invocation& invocation, Application& app) {
    const auto x = take(invocation, dispatch::number_argument(invocation.payload, invocation.command, "x"));
    if (!x) return;
    const auto y = take(invocation, dispatch::number_argument(invocation.payload, invocation.command, "y"));
    if (!y) return;
    // The first monitor that contains the point wins, so where monitors overlap, as when mirrored,
    // their order in the list decides.
    for (const Monitor& monitor : app.monitors()) {
        const PhysicalRect& g = monitor.geometry;
        // The left and top edges belong to a monitor, the right and bottom ones do not, so
        // neighbours never both claim a point. With one monitor at x 0 and width 1920 and the next
        // starting at 1920, x 1919.5 falls on the first and x 1920 on the second. The sum is done
        // in double so that a large offset plus width cannot overflow an integer.
        if (*x >= g.x && *x < double(g.x) + g.width && *y >= g.y && *y < double(g.y) + g.height) {
            return resolve(invocation, monitor_json(monitor));
        }
    }
    // A point in a gap between monitors or outside them all gives null, not a failure.
    resolve(invocation, nullptr);
}

void cursor_position(Invocation& invocation, Application& app) {
    resolve(invocation, optional_json(app.cursor_position(), position_json));
}

// Android and iOS ideas: a desktop window has no activity and no scene.
void activity_name(Invocation& invocation, Application& app) {
    // The target is still looked up, so a call for a window that cannot be found does not get the
    // null meant for a real one.
    on_window(invocation, app, [&](Window&) { resolve(invocation, nullptr); });
}
void scene_identifier(Invocation& invocation, Application& app) {
    on_window(invocation, app, [&](Window&) { resolve(invocation, nullptr); });
}

void toggle_maximize(Invocation& invocation, Application& app) {
    on_window(invocation, app, [&](Window& window) {
        // The new state is the opposite of the one read at this moment: a maximized window is
        // restored, another is maximized. The null reply does not say which happened.
        window.set_maximized(!window.is_maximized());
        resolve(invocation, nullptr);
    });
}
void show(Invocation& invocation, Application& app) {
    on_window(invocation, app, [&](Window& window) {
        window.show();
        resolve(invocation, nullptr);
    });
}
void hide(Invocation& invocation, Application& app) {
    on_window(invocation, app, [&](Window& window) {
        window.hide();
        resolve(invocation, nullptr);
    });
}
void set_focus(Invocation& invocation, Application& app) {
    on_window(invocation, app, [&](Window& window) {
        window.focus();
        resolve(invocation, nullptr);
    });
}
void start_dragging(Invocation& invocation, Application& app) {
    // Dragging is started through the details, unlike showing, hiding and focusing, so it is
    // rejected for a window without them.
    on_details(invocation, app, [&](WindowDetails& details) {
        details.start_dragging();
        resolve(invocation, nullptr);
    });
}

// clang-format off
constexpr bridge::GroupCall window_calls[] = {
    {"window.all", all},
    {"window.scale_factor", scale_factor},
    {"window.inner_position", inner_position},
    {"window.outer_position", outer_position},
    {"window.inner_size", inner_size},
    {"window.outer_size", outer_size},
    {"window.is_fullscreen", is_fullscreen},
    {"window.is_minimized", is_minimized},
    {"window.is_maximized", is_maximized},
    {"window.is_visible", is_visible},
    {"window.is_decorated", is_decorated},
    {"window.is_focused", is_focused},
    {"window.is_resizable", is_resizable},
    {"window.is_maximizable", is_maximizable},
    {"window.is_minimizable", is_minimizable},
    {"window.is_closable", is_closable},
    {"window.is_enabled", is_enabled},
    {"window.is_always_on_top", is_always_on_top},
    {"window.title", title},
    {"window.theme", theme},
    {"window.current_monitor", current_monitor},
    {"window.primary_monitor", primary_monitor},
    {"window.available_monitors", available_monitors},
    {"window.monitor_from_point", monitor_from_point},
    {"window.cursor_position", cursor_position},
    {"window.activity_name", activity_name},
    {"window.scene_identifier", scene_identifier},
    {"window.toggle_maximize", toggle_maximize},
    {"window.show", show},
    {"window.hide", hide},
    {"window.set_focus", set_focus},
    {"window.start_dragging", start_dragging},
};
// clang-format on

}  // namespace

// These handlers need just the invocation and the application, so no operations' context is passed
// along.
void add_window_operations(bridge::CallRegistry& registry) { registry.add_operations(window_calls); }

}  // namespace dorvatak::operations
