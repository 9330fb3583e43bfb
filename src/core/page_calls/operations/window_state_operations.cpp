#include <memory>

#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "page_calls/operations/window_target.hpp"
#include "window/main_window.hpp"
#include "window_state/window_record.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;

void filename(Invocation& invocation, Application&, OperationContext&) {
    resolve(invocation, std::string(window_state::state_file_name));
}

// What the exit does: the main window's record refreshed from the live window and every
// record written; at most once a second, a call in between answered by the next write.
void save(Invocation& invocation, Application& app, OperationContext& context) {
    const auto write = [&context, &app] {
        if (desktop::Window* main = app.window(window::main_label)) context.window_state.refresh(*main);
        return context.backend.write_file_atomically(context.state_file_path, context.window_state.file_text());
    };
    // The answer waits for the write, so it is kept beside the throttle until then.
    auto later = std::make_shared<Invocation>(std::move(invocation));
    context.state_saves.request(app, write, [later, path = context.state_file_path](bool written) {
        if (!written) return reject(*later, FailureCode::failed, "the window state could not be written to " + path);
        resolve(*later, nullptr);
    });
}

// What the start does, now: the window gets the record that the file holds, with the rules of
// a window's creation. No saved record (or a file that does not read) changes nothing.
void restore(Invocation& invocation, Application& app, OperationContext& context) {
    const auto target = window_target(invocation, app);
    if (!target) return;
    const auto text = context.backend.read_file(context.state_file_path);
    if (!text) return resolve(invocation, nullptr);
    const auto records = window_state::parse_window_records(*text);
    const auto saved = records.find(target->window->label());
    if (saved == records.end() || saved->second.is_default()) return resolve(invocation, nullptr);
    context.window_state.load(*text);
    context.window_state.window_created(*target->window, app.monitors());
    resolve(invocation, nullptr);
}

// clang-format off
constexpr bridge::GroupCallWith<OperationContext> window_state_calls[] = {
    {"window_state.filename", filename},
    {"window_state.save", save},
    {"window_state.restore", restore},
};
// clang-format on

}  // namespace

void add_window_state_operations(bridge::CallRegistry& registry, OperationContext& context) {
    registry.add_operations(window_state_calls, context);
}

}  // namespace dorvatak::operations
