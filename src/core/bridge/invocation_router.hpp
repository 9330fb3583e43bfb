#pragma once

#include "core/invocation.hpp"
#include "core/operations/operation_table.hpp"
#include "core/policy/gate.hpp"
#include "platform/application.hpp"
#include "platform/backend.hpp"

namespace dorvatak::bridge {

// The road of every page call: the access policy's gate, then the shell's own command or
// the platform operation of that name. Every invocation is answered exactly once.
class InvocationRouter {
public:
    InvocationRouter(policy::AdmissionTable table, operations::OperationTable operations)
        : gate_(std::move(table)), operations_(std::move(operations)) {}

    void route(platform::Application& app, Invocation invocation, const platform::PageSender& sender) const;

    const policy::InvocationGate& gate() const { return gate_; }
    const operations::OperationTable& operations() const { return operations_; }

private:
    policy::InvocationGate gate_;
    operations::OperationTable operations_;
};

}  // namespace dorvatak::bridge
