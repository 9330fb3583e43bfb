/*
 * Answers the shell's page commands: each handler decodes its arguments from the payload, calls
 * the window, tray or music code, and resolves with null or, in `klasik_file`, with a text. A
 * `take` that yields nothing has already rejected the invocation, so the handler must return at
 * once; going on would read an empty optional and answer a second time. The table at the end ties
 * the names to the handlers, and a handler left out of it is not registered.
 */
#include "page_calls/commands/page_commands.hpp"

#include <utility>

#include "music/music_library.hpp"
#include "page_calls/arguments/arguments.hpp"
#include "page_calls/arguments/bounded_text.hpp"
#include "page_calls/call_answers.hpp"
#include "tray/tray_menu.hpp"
#include "window/lifecycle.hpp"
#include "window/window_modes.hpp"

namespace dorvatak::dispatch {

namespace {

using bridge::resolve;
using bridge::resolve_text;
using bridge::take;

void show_window(Invocation& invocation, desktop::Application& app) {
    const auto label = take(invocation, string_argument(invocation.payload, invocation.command, "label"));
    if (!label) return;
    window::show_and_focus(app, *label);
    resolve(invocation, nullptr);
}

void hide_window(Invocation& invocation, desktop::Application& app) {
    const auto label = take(invocation, string_argument(invocation.payload, invocation.command, "label"));
    if (!label) return;
    // A label that matches no window is no failure: nothing is hidden and the page still gets its
    // null.
    if (auto* window = app.window(*label)) window->hide();
    resolve(invocation, nullptr);
}

void klasik_file(Invocation& invocation, desktop::Application& /*app*/) {
    const auto name = take(invocation, string_argument(invocation.payload, invocation.command, "name"));
    if (!name) return;
    // The name decoded well, so a failure here is about the text it asks for and is rejected as
    // `not_found` instead of the default `invalid_args`. `track` is not const, so that the text
    // can be moved into the reply.
    auto track = take(invocation, music::klasik_text(*name), FailureCode::not_found);
    if (!track) return;
    resolve_text(invocation, ReplyValue::text(std::move(*track)));
}

void clamp_window(Invocation& invocation, desktop::Application& app) {
    window::clamp_main(app);
    resolve(invocation, nullptr);
}

void set_tray_title(Invocation& invocation, desktop::Application& app) {
    // The tray keeps the title as long as the shell runs.
    const auto text =
        take(invocation, bounded_string_argument(invocation.payload, invocation.command, "text", max_tray_title_bytes));
    if (!text) return;
    tray::set_tray_title(app, *text);
    resolve(invocation, nullptr);
}

void restore_window(Invocation& invocation, desktop::Application& app) {
    window::restore_window(app);
    resolve(invocation, nullptr);
}

void compact_window(Invocation& invocation, desktop::Application& app) {
    const auto width = take(invocation, number_argument(invocation.payload, invocation.command, "width"));
    // Width is settled before height is read: a payload with neither is rejected for `width`
    // alone, and the window is touched only once both are numbers.
    if (!width) return;
    const auto height = take(invocation, number_argument(invocation.payload, invocation.command, "height"));
    if (!height) return;
    window::compact_window(app, *width, *height);
    resolve(invocation, nullptr);
}

// clang-format off
constexpr bridge::GroupCall commands[] = {
    {"show_window", show_window},
    {"hide_window", hide_window},
    {"klasik_file", klasik_file},
    {"clamp_window", clamp_window},
    {"set_tray_title", set_tray_title},
    {"restore_window", restore_window},
    {"compact_window", compact_window},
};
// clang-format on

}  // namespace

void add_page_commands(bridge::CallRegistry& registry) { registry.add_shell_commands(commands); }

std::string command_not_found_text(std::string_view command) {
    // Built with `append`, which takes a string view directly; a command `foo` gives "Command foo
    // not found".
    std::string text = "Command ";
    text.append(command).append(" not found");
    return text;
}

}  // namespace dorvatak::dispatch
