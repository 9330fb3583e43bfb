/*
 * Lets the page release a resource by its handle: the handle is decoded, the shared resource table
 * closes it, and the reply is null or the table's reason for refusing.
 */
#include "page_calls/arguments/arguments.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "resources/resource_arguments.hpp"

namespace dorvatak::operations {

namespace {

void close(Invocation& invocation, desktop::Application&, OperationContext& context) {
    const auto handle = take(invocation, resources::handle_argument(invocation.payload, invocation.command, "handle"));
    if (!handle) return;
    // A handle can decode well and still be refused by the table, so this failure too is reported
    // against the member "handle".
    if (auto closed = context.resources.close(*handle); !closed) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(invocation.command, "handle", closed.error()));
    }
    resolve(invocation, nullptr);
}

constexpr bridge::GroupCallWith<OperationContext> resources_calls[] = {
    {"resources.close", close},
};

}  // namespace

void add_resources_operations(bridge::CallRegistry& registry, OperationContext& context) {
    registry.add_operations(resources_calls, context);
}

}  // namespace dorvatak::operations
