/*
 * Turns the "label" argument of a page's call into the window it names, with its details where the
 * desktop has them. Each failure found here rejects the invocation before an empty result is
 * returned, so a caller that gets nothing back just returns.
 */
#include "page_calls/operations/window_target.hpp"

#include "page_calls/arguments/arguments.hpp"
#include "page_calls/operations/operation_replies.hpp"

namespace dorvatak::operations {

std::optional<WindowTarget> window_target(Invocation& invocation, desktop::Application& app) {
    const auto label = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "label"));
    if (!label) return std::nullopt;
    desktop::Window* window = app.window(*label);
    if (!window) {
        // Dumping the label as JSON quotes and escapes it; the replace handler keeps a label with
        // invalid UTF-8 from throwing.
        reject(invocation, FailureCode::invalid_args,
               dispatch::invalid_args_text(
                   invocation.command, "label",
                   "there is no window labelled " + Json(*label).dump(-1, ' ', false, Json::error_handler_t::replace)));
        return std::nullopt;
    }
    // A desktop without the details still has the window; its operations then tell the page so.
    return WindowTarget{window, app.facts().window_details ? app.window_details(*label) : nullptr};
}

// Meant for a target from window_target, whose details may be null.
desktop::WindowDetails* details_or_reject(Invocation& invocation, const WindowTarget& target) {
    if (target.details) return target.details;
    reject(invocation, FailureCode::failed, "`" + invocation.command + "` is not available on this desktop");
    return nullptr;
}

}  // namespace dorvatak::operations
