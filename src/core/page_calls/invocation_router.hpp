#pragma once

#include "desktop/application.hpp"
#include "desktop/backend.hpp"
#include "invocation.hpp"
#include "page_calls/call_registry.hpp"
#include "policy/gate.hpp"

namespace dorvatak::bridge {

// The road of every page call: the access policy's gate, then the registry's handler of that
// name. Every invocation is answered exactly once.
class InvocationRouter {
public:
    InvocationRouter(policy::AdmissionTable table, CallRegistry calls)
        : gate_(std::move(table)), calls_(std::move(calls)) {}

    void route(desktop::Application& app, Invocation invocation, const desktop::PageSender& sender) const;

    // How the gate checks `name`: by the group the registry has it in.
    policy::CallKind kind_of(std::string_view name) const;

    const policy::InvocationGate& gate() const { return gate_; }
    const CallRegistry& calls() const { return calls_; }

private:
    policy::InvocationGate gate_;
    CallRegistry calls_;
};

}  // namespace dorvatak::bridge
