#include "core/dispatch/arguments.hpp"
#include "core/operations/operation_replies.hpp"
#include "core/operations/operation_table.hpp"

namespace dorvatak::operations {

void add_app_operations(OperationTable& table, OperationContext& context) {
    const auto& package = context.config.package;
    const auto constant = [](Json value) {
        return [value = std::move(value)](Invocation& invocation, platform::Application&) { resolve(invocation, value); };
    };
    table.add("app.version", constant(std::string(package.version)));
    table.add("app.name", constant(std::string(package.product_name)));
    table.add("app.identifier", constant(std::string(package.bundle_identifier)));
    // The shell is built from source and does not know how it was packaged.
    table.add("app.bundle_type", constant(nullptr));
    // The page can open no window of its own: the policy refuses it.
    table.add("app.supports_multiple_windows", constant(false));
    table.add("app.platform_version", [](Invocation& invocation, platform::Application& app) {
        const std::string version = app.platform_version();
        resolve(invocation, version.empty() ? Json(nullptr) : Json(version));
    });

    // Application events such as a phone's back button: this desktop has none to report, so
    // a listener is accepted and never called.
    table.add("app.register_listener", [](Invocation& invocation, platform::Application&) {
        const auto event = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "event"));
        if (!event) return;
        const auto handler =
            take(invocation, dispatch::integer_argument(invocation.payload, invocation.command, "handler"));
        if (!handler) return;
        resolve(invocation, *handler);
    });
    table.add("app.remove_listener", [](Invocation& invocation, platform::Application&) {
        const auto event = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "event"));
        if (!event) return;
        const auto handler =
            take(invocation, dispatch::integer_argument(invocation.payload, invocation.command, "handler"));
        if (!handler) return;
        resolve(invocation, nullptr);
    });
}

}  // namespace dorvatak::operations
