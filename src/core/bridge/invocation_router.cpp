#include "core/bridge/invocation_router.hpp"

#include "core/dispatch/arguments.hpp"
#include "core/dispatch/dispatcher.hpp"

namespace dorvatak::bridge {

void InvocationRouter::route(platform::Application& app, Invocation invocation,
                             const platform::PageSender& sender) const {
    // Names are compared as every byte the page sent. One with a NUL could only match a name
    // cut short at it somewhere on the way, so it is refused before anything compares it.
    if (invocation.command.find('\0') != std::string::npos) {
        return std::move(invocation.responder).reject(dispatch::nul_in_name_text("command", invocation.command));
    }
    auto admission = gate_.admit(invocation.command, sender.window_label, sender.webview_label, sender.page_url);
    if (!admission) return std::move(invocation.responder).reject(admission.error());
    if (const auto* json = std::get_if<Json>(&invocation.payload); json && json->is_discarded()) {
        return std::move(invocation.responder).reject(std::string(dispatch::invalid_json_payload_text));
    }

    if (dispatch::dispatch_page_command(invocation, app) == dispatch::Dispatch::handled) return;
    if (const auto* handler = operations_.find(invocation.command)) return (*handler)(invocation, app);
    std::move(invocation.responder).reject(dispatch::command_not_found_text(invocation.command));
}

}  // namespace dorvatak::bridge
