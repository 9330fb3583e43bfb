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

// Where a key press is on its way through the window: just arrived, or back from the page,
// which saw it and did not prevent its default action.
enum class KeyPass { arriving, left_by_page };

// What the window does with a key press.
enum class KeyVerdict {
    // Not the shell's: the window handles it as it would anyway.
    not_ours,
    // The page gets it first; it comes back with `KeyPass::left_by_page` if the page leaves it.
    offer_to_page,
    // The shell acted on it; nothing else sees it.
    taken,
};

struct KeyDecision {
    KeyVerdict verdict = KeyVerdict::not_ours;
    // What the shell does, with `taken`.
    std::optional<Command> command;
};

KeyDecision decide_key(const Chord& chord, KeyPass pass);

// Whether the page sees the key first and keeps it by preventing its default action. Only
// quitting goes straight to the shell: a page must not be able to stop the user leaving.
constexpr bool page_sees_first(Command command) { return command != Command::quit; }

}  // namespace dorvatak::keys
