/*
 * Registers the calls with which the page subscribes to events and sends them. A handler decodes
 * its arguments first and, when one is wrong, rejects the invocation and returns before anything
 * has changed. Subscriptions go into the listener set shared through the context; sending goes
 * straight to the application with a target label and does not consult that set.
 */
#include <algorithm>

#include "core/bridge/call_answers.hpp"
#include "core/dispatch/arguments.hpp"
#include "core/operations/operation_table.hpp"
#include "core/window/main_window.hpp"

namespace dorvatak::operations {

namespace {

// Event names travel as identifiers between page and shell; anything else is a mistake in
// the page, told to it rather than delivered nowhere.
bool valid_event_name(std::string_view name) {
    // all_of is true for an empty range, so the empty name needs a test of its own. The ranges are
    // spelled out, so the outcome does not depend on the locale, and the bytes of non-ASCII
    // letters fail.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
               c == ':' || c == '_';
    });
}

// Decodes "event" and checks it; on failure the invocation has been rejected.
std::optional<std::string> event_argument(Invocation& invocation) {
    auto event = dispatch::string_argument(invocation.payload, invocation.command, "event");
    if (!event) {
        std::move(invocation.responder).reject(FailureCode::invalid_args, event.error());
        return std::nullopt;
    }
    // The name check below would refuse a NUL as well; testing for it first gives the page a text
    // that names the NUL as the reason.
    if (event.value().find('\0') != std::string::npos) {
        std::move(invocation.responder)
            .reject(FailureCode::invalid_args, dispatch::invalid_args_text(invocation.command, "event", dispatch::nul_in_name_text("event", event.value())));
        return std::nullopt;
    }
    if (!valid_event_name(event.value())) {
        std::move(invocation.responder)
            .reject(FailureCode::invalid_args, dispatch::invalid_args_text(invocation.command, "event",
                                                "event names may contain only letters, digits, `-`, `/`, `:` and `_`"));
        return std::nullopt;
    }
    return std::move(event).value();
}

// Gives null for a call without a JSON object as well as for an object without the key, so an
// event can be sent without data.
Json payload_argument(const Invocation& invocation) {
    const auto* object = std::get_if<Json>(&invocation.payload);
    if (!object || !object->is_object()) return nullptr;
    const auto it = object->find("payload");
    return it == object->end() ? Json(nullptr) : *it;
}

void resolve_null(Invocation& invocation) { std::move(invocation.responder).resolve(ReplyValue::json(nullptr)); }

}  // namespace

void add_event_operations(bridge::CallRegistry& registry, OperationContext& context) {
    GroupAdder table(registry, "event");
    // The page keeps its handlers itself; the shell checks the subscription and answers
    // with the handler's id, which the page uses to unsubscribe.
    table.add("event.listen", [&context](Invocation& invocation, platform::Application&) {
        const auto event = event_argument(invocation);
        if (!event) return;
        auto handler = dispatch::integer_argument(invocation.payload, invocation.command, "handler");
        if (!handler) return std::move(invocation.responder).reject(FailureCode::invalid_args, handler.error());
        // The set holds a pair of name and handler once, so a subscription sent twice is a single
        // entry and one unlisten removes it.
        context.listeners.listen(*event, handler.value());
        std::move(invocation.responder).resolve(ReplyValue::json(handler.value()));
    });
    table.add("event.unlisten", [&context](Invocation& invocation, platform::Application&) {
        const auto event = event_argument(invocation);
        if (!event) return;
        auto id = dispatch::integer_argument(invocation.payload, invocation.command, "eventId");
        if (!id) return std::move(invocation.responder).reject(FailureCode::invalid_args, id.error());
        // Erasing a pair that is not in the set does nothing, so unsubscribing a second time still
        // answers with null.
        context.listeners.unlisten(*event, id.value());
        resolve_null(invocation);
    });
    table.add("event.emit", [](Invocation& invocation, platform::Application& app) {
        const auto event = event_argument(invocation);
        if (!event) return;
        app.emit(window::main_label, *event, payload_argument(invocation));
        resolve_null(invocation);
    });
    table.add("event.emit_to", [](Invocation& invocation, platform::Application& app) {
        // The target is decoded before the event, so when both are wrong the page is told about
        // the target.
        auto target = dispatch::string_argument(invocation.payload, invocation.command, "target");
        if (!target) return std::move(invocation.responder).reject(FailureCode::invalid_args, target.error());
        const auto event = event_argument(invocation);
        if (!event) return;
        // A target that names no web view receives nothing; that is not an error.
        app.emit(target.value(), *event, payload_argument(invocation));
        resolve_null(invocation);
    });
}

}  // namespace dorvatak::operations
