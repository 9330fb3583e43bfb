#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dorvatak::keys {

// What a key of the window's own asks the shell to do, as a browser's keys do in a tab.
enum class Command {
    reload,
    reload_ignoring_cache,
    quit,
    toggle_fullscreen,
    inspector,
    zoom_in,
    zoom_out,
    zoom_reset,
    find,
};

// A key as the desktop reports it: the key's name in lower case as X11 names key symbols
// ("r", "f5", "plus", "kp_add", "0") and the modifiers held.
struct Chord {
    std::string key;
    bool control = false;
    bool shift = false;
    bool alt = false;
};

std::optional<Command> command_for(const Chord& chord);

// Whether the page sees the key first and keeps it by preventing its default action. Only
// quitting goes straight to the shell: a page must not be able to stop the user leaving.
constexpr bool page_sees_first(Command command) { return command != Command::quit; }

}  // namespace dorvatak::keys
