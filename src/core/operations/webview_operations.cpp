/*
 * Answers the page's questions about the web view and toggles its developer tools. Apart from the
 * listing, a handler first finds the window that the call names and then that window's details,
 * and it returns at once when either is not there. The web view is reached through those details,
 * so both steps must come before any use of it.
 */
#include "core/operations/operation_replies.hpp"
#include "core/operations/operation_table.hpp"
#include "core/operations/window_target.hpp"
#include "core/window/main_window.hpp"

namespace dorvatak::operations {

// The shell's one web view fills the main window and shares its label, so a web view is
// named by "label" like its window.
void add_webview_operations(bridge::CallRegistry& registry, OperationContext&) {
    GroupAdder table(registry, "webview");
    table.add("webview.all", [](Invocation& invocation, platform::Application& app) {
        Json views = Json::array();
        // Without a main window the answer is an empty list, not an error.
        if (app.window(window::main_label)) {
            views.push_back({{"label", window::main_label}, {"windowLabel", window::main_label}});
        }
        resolve(invocation, std::move(views));
    });
    table.add("webview.position", [](Invocation& invocation, platform::Application& app) {
        auto target = window_target(invocation, app);
        if (!target) return;
        auto* details = details_or_reject(invocation, *target);
        // There is no fallback to the window here: the position is read from the details alone.
        if (!details) return;
        resolve(invocation, optional_json(details->webview_position(), position_json));
    });
    table.add("webview.size", [](Invocation& invocation, platform::Application& app) {
        auto target = window_target(invocation, app);
        if (!target) return;
        auto* details = details_or_reject(invocation, *target);
        if (!details) return;
        resolve(invocation, optional_json(details->webview_size(), size_json));
    });
    table.add("webview.toggle_devtools", [](Invocation& invocation, platform::Application& app) {
        auto target = window_target(invocation, app);
        if (!target) return;
        auto* details = details_or_reject(invocation, *target);
        if (!details) return;
        // Toggled before the answer, so the page gets its null after the request has been passed
        // on.
        details->toggle_devtools();
        resolve(invocation, nullptr);
    });
}

}  // namespace dorvatak::operations
