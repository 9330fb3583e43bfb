#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/application.hpp"
#include "invocation.hpp"

namespace dorvatak::bridge {

// The handler of one page call. It decodes the call's arguments, acts, and answers the
// invocation's responder exactly once (the type makes a second answer impossible; a handler
// that forgets still answers, with a rejection, when the responder goes out of scope).
using CallHandler = std::function<void(Invocation& invocation, desktop::Application& app)>;

// The group of the shell's own page commands. Every other group is a platform service, and
// its calls are named "<group>.<operation>".
inline constexpr std::string_view shell_group = "shell";

// One name the page can call.
struct CallEntry {
    std::string name;
    std::string group;
    CallHandler handler;

    bool is_shell_command() const { return group == shell_group; }
};

// One call of a group's table: its name and the named function that handles it, with or
// without the context that the group's handlers share.
struct GroupCall {
    std::string_view name;
    void (*handler)(Invocation& invocation, desktop::Application& app);
};
template <typename Context>
struct GroupCallWith {
    std::string_view name;
    void (*handler)(Invocation& invocation, desktop::Application& app, Context& context);
};

// The group of a platform operation: the part of its name before the first dot.
inline std::string_view operation_group(std::string_view name) { return name.substr(0, name.find('.')); }

// Every name the page can call, the shell's commands and the platform operations alike, each
// once. The router asks it which group a name belongs to (the policy checks the shell's
// commands and the platform's operations differently) and which handler answers it.
class CallRegistry {
public:
    // A name that is there already keeps its first entry, and the name is noted among
    // `repeated_names`: one table says what a name does, and a test holds the list empty.
    void add(std::string_view group, std::string name, CallHandler handler);

    // The shell's own commands, in the group `shell_group`.
    template <std::size_t N>
    void add_shell_commands(const GroupCall (&calls)[N]) {
        for (const GroupCall& call : calls) add(shell_group, std::string(call.name), call.handler);
    }

    // A platform service's operations, each in the group its name starts with.
    template <std::size_t N>
    void add_operations(const GroupCall (&calls)[N]) {
        for (const GroupCall& call : calls) add(operation_group(call.name), std::string(call.name), call.handler);
    }
    // The handlers refer to `context`, which must outlive the registry.
    template <typename Context, std::size_t N>
    void add_operations(const GroupCallWith<Context> (&calls)[N], Context& context) {
        add_bound(calls, &context);
    }
    // The same for a context that the group's handlers own together.
    template <typename Context, std::size_t N>
    void add_operations(const GroupCallWith<Context> (&calls)[N], std::shared_ptr<Context> context) {
        add_bound(calls, std::move(context));
    }

    const CallEntry* find(std::string_view name) const;
    std::size_t size() const { return entries_.size(); }
    const std::vector<std::string>& repeated_names() const { return repeated_names_; }

    // The entries by name, in byte order.
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    // `context` points at the handlers' context, plainly or shared; each handler keeps a copy.
    template <typename Context, std::size_t N, typename ContextPointer>
    void add_bound(const GroupCallWith<Context> (&calls)[N], const ContextPointer& context) {
        for (const auto& call : calls) {
            add(operation_group(call.name), std::string(call.name),
                [handler = call.handler, context](Invocation& invocation, desktop::Application& app) {
                    handler(invocation, app, *context);
                });
        }
    }

    std::map<std::string, CallEntry, std::less<>> entries_;
    std::vector<std::string> repeated_names_;
};

}  // namespace dorvatak::bridge
