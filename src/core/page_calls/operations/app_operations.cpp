#include "page_calls/arguments/arguments.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;

void version(Invocation& invocation, Application&, OperationContext& context) {
    resolve(invocation, std::string(context.config.package.version));
}

void name(Invocation& invocation, Application&, OperationContext& context) {
    resolve(invocation, std::string(context.config.package.product_name));
}

void identifier(Invocation& invocation, Application&, OperationContext& context) {
    resolve(invocation, std::string(context.config.package.bundle_identifier));
}

// The shell is built from source and does not know how it was packaged.
void bundle_type(Invocation& invocation, Application&, OperationContext&) { resolve(invocation, nullptr); }

// The page can open no window of its own: the policy refuses it.
void supports_multiple_windows(Invocation& invocation, Application&, OperationContext&) { resolve(invocation, false); }

void platform_version(Invocation& invocation, Application& app, OperationContext&) {
    const std::string version = app.platform_version();
    resolve(invocation, version.empty() ? Json(nullptr) : Json(version));
}

// Application events such as a phone's back button: this desktop has none to report, so a
// listener is accepted and never called.
void register_listener(Invocation& invocation, Application&, OperationContext&) {
    const auto event = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "event"));
    if (!event) return;
    const auto handler =
        take(invocation, dispatch::integer_argument(invocation.payload, invocation.command, "handler"));
    if (!handler) return;
    resolve(invocation, *handler);
}

void remove_listener(Invocation& invocation, Application&, OperationContext&) {
    const auto event = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "event"));
    if (!event) return;
    const auto handler =
        take(invocation, dispatch::integer_argument(invocation.payload, invocation.command, "handler"));
    if (!handler) return;
    resolve(invocation, nullptr);
}

// clang-format off
constexpr bridge::GroupCallWith<OperationContext> app_calls[] = {
    {"app.version", version},
    {"app.name", name},
    {"app.identifier", identifier},
    {"app.bundle_type", bundle_type},
    {"app.supports_multiple_windows", supports_multiple_windows},
    {"app.platform_version", platform_version},
    {"app.register_listener", register_listener},
    {"app.remove_listener", remove_listener},
};
// clang-format on

}  // namespace

void add_app_operations(bridge::CallRegistry& registry, OperationContext& context) {
    registry.add_operations(app_calls, context);
}

}  // namespace dorvatak::operations
