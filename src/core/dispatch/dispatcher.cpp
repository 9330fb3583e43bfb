/*
 * Runs the page's commands by name. `dispatch_page_command` looks the name up in a fixed table and
 * calls its handler, which decodes its arguments from the payload, hands the work to the window,
 * tray or music code and answers through the invocation's responder. Each handler answers exactly
 * once on every path, while a name outside the table leaves the responder untouched for the
 * caller.
 */
#include "core/dispatch/dispatcher.hpp"

#include <utility>

#include "core/dispatch/arguments.hpp"
#include "core/music/music_library.hpp"
#include "core/tray/tray_menu.hpp"
#include "core/window/lifecycle.hpp"
#include "core/window/window_modes.hpp"

namespace dorvatak::dispatch {

namespace {

// Each command decodes its arguments in the order of its signature and stops at the
// first one that fails, so that the page learns about one problem at a time and no
// routine runs on half-decoded input.

void resolve_null(Invocation& invocation) { std::move(invocation.responder).resolve(ReplyValue::json(Json())); }

// Uses up the responder, so a handler must return right after it; `return reject(...)` does both
// in one statement.
void reject(Invocation& invocation, std::string text) { std::move(invocation.responder).reject(std::move(text)); }

void show_window(Invocation& invocation, platform::Application& app) {
    auto label = string_argument(invocation.payload, invocation.command, "label");
    if (!label) return reject(invocation, label.error());
    window::show_and_focus(app, label.value());
    resolve_null(invocation);
}

void hide_window(Invocation& invocation, platform::Application& app) {
    auto label = string_argument(invocation.payload, invocation.command, "label");
    if (!label) return reject(invocation, label.error());
    // A label that names no window is not an error: nothing is hidden and the page still gets
    // null.
    if (auto* window = app.window(label.value())) window->hide();
    resolve_null(invocation);
}

// Unlike the other commands, this one resolves with text instead of null, and it can fail after
// its argument was decoded: an error from the lookup rejects with the lookup's own message.
void klasik_file(Invocation& invocation, platform::Application& /*app*/) {
    auto name = string_argument(invocation.payload, invocation.command, "name");
    if (!name) return reject(invocation, name.error());
    auto track = music::klasik_text(name.value());
    if (!track) return reject(invocation, track.error());
    std::move(invocation.responder).resolve(ReplyValue::text(std::move(track).value()));
}

void clamp_window(Invocation& invocation, platform::Application& app) {
    window::clamp_main(app);
    resolve_null(invocation);
}

void set_tray_title(Invocation& invocation, platform::Application& app) {
    auto text = string_argument(invocation.payload, invocation.command, "text");
    if (!text) return reject(invocation, text.error());
    tray::set_tray_title(app, text.value());
    resolve_null(invocation);
}

void restore_window(Invocation& invocation, platform::Application& app) {
    window::restore_window(app);
    resolve_null(invocation);
}

// When both numbers are bad, the page hears only about `width`; the window is touched once both
// have decoded.
void compact_window(Invocation& invocation, platform::Application& app) {
    const auto width = number_argument(invocation.payload, invocation.command, "width");
    if (!width) return reject(invocation, width.error());
    const auto height = number_argument(invocation.payload, invocation.command, "height");
    if (!height) return reject(invocation, height.error());
    window::compact_window(app, width.value(), height.value());
    resolve_null(invocation);
}

// One row of the table. All handlers share this signature, which is why `klasik_file` takes an
// application it does not use. A new handler can be reached only once it has a row.
struct Command {
    std::string_view name;
    void (*run)(Invocation&, platform::Application&);
};

// clang-format off
constexpr Command commands[] = {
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

// The name must match exactly, including case. `handled` means that a handler ran and answered,
// not that it succeeded: a rejected argument also returns `handled`.
Dispatch dispatch_page_command(Invocation& invocation, platform::Application& app) {
    for (const auto& command : commands) {
        if (command.name != invocation.command) continue;
        command.run(invocation, app);
        return Dispatch::handled;
    }
    return Dispatch::not_handled;
}

// For `foo` the text is "Command foo not found".
std::string command_not_found_text(std::string_view command) {
    std::string text = "Command ";
    text.append(command).append(" not found");
    return text;
}

}  // namespace dorvatak::dispatch
