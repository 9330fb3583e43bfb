#include <algorithm>

#include "page_calls/arguments/arguments.hpp"
#include "page_calls/arguments/bounded_text.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "window/main_window.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;

// Event names travel as identifiers between page and shell; anything else is a mistake in
// the page, told to it rather than delivered nowhere.
bool valid_event_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

// "event", checked to be an event name.
Result<std::string> event_argument(const Invocation& invocation) {
    auto event = dispatch::string_argument(invocation.payload, invocation.command, "event");
    if (!event) return event;
    if (event.value().find('\0') != std::string::npos) {
        return Result<std::string>::failure(dispatch::invalid_args_text(
            invocation.command, "event", dispatch::nul_in_name_text("event", event.value())));
    }
    if (auto fits = dispatch::within(event.value(), dispatch::max_event_name_bytes, invocation.command, "event");
        !fits) {
        return Result<std::string>::failure(fits.error());
    }
    if (!valid_event_name(event.value())) {
        return Result<std::string>::failure(dispatch::invalid_args_text(
            invocation.command, "event", "event names may contain only letters, digits, `-`, `/`, `:` and `_`"));
    }
    return event;
}

Json payload_argument(const Invocation& invocation) {
    const auto* object = std::get_if<Json>(&invocation.payload);
    if (!object || !object->is_object()) return nullptr;
    const auto it = object->find("payload");
    return it == object->end() ? Json(nullptr) : *it;
}

// The page keeps its handlers itself; the shell checks the subscription and answers with the
// handler's id, which the page uses to unsubscribe.
void listen(Invocation& invocation, Application&, OperationContext& context) {
    const auto event = take(invocation, event_argument(invocation));
    if (!event) return;
    const auto handler =
        take(invocation, dispatch::integer_argument(invocation.payload, invocation.command, "handler"));
    if (!handler) return;
    if (!take(invocation, context.listeners.listen(*event, *handler), FailureCode::failed)) return;
    resolve(invocation, *handler);
}

void unlisten(Invocation& invocation, Application&, OperationContext& context) {
    const auto event = take(invocation, event_argument(invocation));
    if (!event) return;
    const auto id = take(invocation, dispatch::integer_argument(invocation.payload, invocation.command, "eventId"));
    if (!id) return;
    context.listeners.unlisten(*event, *id);
    resolve(invocation, nullptr);
}

void emit(Invocation& invocation, Application& app, OperationContext&) {
    const auto event = take(invocation, event_argument(invocation));
    if (!event) return;
    app.emit(window::main_label, *event, payload_argument(invocation));
    resolve(invocation, nullptr);
}

void emit_to(Invocation& invocation, Application& app, OperationContext&) {
    const auto target = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "target"));
    if (!target) return;
    const auto event = take(invocation, event_argument(invocation));
    if (!event) return;
    // A target that names no web view receives nothing; that is not an error.
    app.emit(*target, *event, payload_argument(invocation));
    resolve(invocation, nullptr);
}

// clang-format off
constexpr bridge::GroupCallWith<OperationContext> event_calls[] = {
    {"event.listen", listen},
    {"event.unlisten", unlisten},
    {"event.emit", emit},
    {"event.emit_to", emit_to},
};
// clang-format on

}  // namespace

void add_event_operations(bridge::CallRegistry& registry, OperationContext& context) {
    registry.add_operations(event_calls, context);
}

}  // namespace dorvatak::operations
