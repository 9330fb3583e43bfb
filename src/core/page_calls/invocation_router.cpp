#include "page_calls/invocation_router.hpp"

#include "page_calls/arguments/arguments.hpp"
#include "page_calls/call_answers.hpp"
#include "page_calls/commands/page_commands.hpp"

namespace dorvatak::bridge {

namespace {

policy::CallKind kind_of_entry(const CallEntry* entry) {
    return entry && entry->is_shell_command() ? policy::CallKind::shell_command : policy::CallKind::other;
}

}  // namespace

policy::CallKind InvocationRouter::kind_of(std::string_view name) const { return kind_of_entry(calls_.find(name)); }

void InvocationRouter::route(desktop::Application& app, Invocation invocation,
                             const desktop::PageSender& sender) const {
    // Names are compared as every byte the page sent. One with a NUL could only match a name
    // cut short at it somewhere on the way, so it is refused before anything compares it.
    if (invocation.command.find('\0') != std::string::npos) {
        return reject(invocation, FailureCode::failed, dispatch::nul_in_name_text("command", invocation.command));
    }
    // The policy first, so that a page learns nothing about names it may not call; then
    // whether anything answers the name.
    const CallEntry* entry = calls_.find(invocation.command);
    auto admission = gate_.admit(invocation.command, kind_of_entry(entry), sender.window_label, sender.webview_label,
                                 sender.page_url);
    if (!admission) return reject(invocation, FailureCode::not_allowed, admission.error());
    if (const auto* json = std::get_if<Json>(&invocation.payload); json && json->is_discarded()) {
        return reject(invocation, FailureCode::failed, std::string(dispatch::invalid_json_payload_text));
    }
    if (!entry) return reject(invocation, FailureCode::not_found, dispatch::command_not_found_text(invocation.command));
    entry->handler(invocation, app);
}

}  // namespace dorvatak::bridge
