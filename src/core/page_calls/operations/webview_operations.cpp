/*
 * Answers the page's questions about the web view and toggles its developer tools. Apart from the
 * listing, a call first finds the window it is aimed at, then needs that window's details, and
 * returns early if either is lacking. Only then does it read or change anything and resolve.
 */
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "page_calls/operations/window_target.hpp"
#include "window/main_window.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;

// The shell's one web view fills the main window and shares its label, so a web view is
// named by "label" like its window.

void all(Invocation& invocation, Application& app) {
    // The list has one entry while the main window exists and is empty otherwise; a missing window
    // is not a failure here.
    Json views = Json::array();
    if (app.window(window::main_label)) {
        views.push_back({{"label", window::main_label}, {"windowLabel", window::main_label}});
    }
    resolve(invocation, std::move(views));
}

void position(Invocation& invocation, Application& app) {
    const auto target = window_target(invocation, app);
    if (!target) return;
    auto* details = details_or_reject(invocation, *target);
    if (!details) return;
    resolve(invocation, optional_json(details->webview_position(), position_json));
}

void size(Invocation& invocation, Application& app) {
    const auto target = window_target(invocation, app);
    if (!target) return;
    auto* details = details_or_reject(invocation, *target);
    if (!details) return;
    resolve(invocation, optional_json(details->webview_size(), size_json));
}

void toggle_devtools(Invocation& invocation, Application& app) {
    const auto target = window_target(invocation, app);
    if (!target) return;
    auto* details = details_or_reject(invocation, *target);
    if (!details) return;
    // The reply is null and does not tell whether the tools are now open or closed.
    details->toggle_devtools();
    resolve(invocation, nullptr);
}

// clang-format off
constexpr bridge::GroupCall webview_calls[] = {
    {"webview.all", all},
    {"webview.position", position},
    {"webview.size", size},
    {"webview.toggle_devtools", toggle_devtools},
};
// clang-format on

}  // namespace

void add_webview_operations(bridge::CallRegistry& registry) { registry.add_operations(webview_calls); }

}  // namespace dorvatak::operations
