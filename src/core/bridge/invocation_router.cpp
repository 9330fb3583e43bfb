#include "core/bridge/invocation_router.hpp"

#include "core/dispatch/dispatcher.hpp"

namespace dorvatak::bridge {

void InvocationRouter::route(platform::Application& app, Invocation invocation,
                             const platform::PageSender& sender) const {
    auto admission = gate_.admit(invocation.command, sender.window_label, sender.webview_label, sender.page_url);
    if (!admission) return std::move(invocation.responder).reject(admission.error());

    if (dispatch::dispatch_page_command(invocation, app) == dispatch::Dispatch::handled) return;
    if (const auto* handler = operations_.find(invocation.command)) return (*handler)(invocation, app);
    std::move(invocation.responder).reject(dispatch::command_not_found_text(invocation.command));
}

}  // namespace dorvatak::bridge
