/*
 * Looks a key chord up in a fixed table and decides whether the shell or the page gets it first. A
 * key the page may keep passes through decide_key twice: on arrival the answer is an offer without
 * a command, and once the page leaves it the same lookup yields the command. Nothing is remembered
 * between the passes, so the caller has to present the same chord again.
 */
#include "keys/shell_keys.hpp"

#include <array>

namespace dorvatak::keys {

namespace {

enum class Shift { off, on, any };

struct Binding {
    std::string_view key;
    bool control;
    Shift shift;
    Command command;
};

// Alt is never part of a binding: Alt+letter belongs to the page and to input methods.
constexpr std::array bindings{
    Binding{"r", true, Shift::off, Command::reload},
    Binding{"r", true, Shift::on, Command::reload_ignoring_cache},
    Binding{"f5", false, Shift::off, Command::reload},
    Binding{"f5", true, Shift::off, Command::reload_ignoring_cache},
    Binding{"q", true, Shift::off, Command::quit},
    Binding{"f11", false, Shift::off, Command::toggle_fullscreen},
    Binding{"i", true, Shift::on, Command::inspector},
    Binding{"f", true, Shift::off, Command::find},
    // Plus is shifted on most layouts and not on the keypad; Ctrl+= is the same key unshifted.
    Binding{"plus", true, Shift::any, Command::zoom_in},
    Binding{"equal", true, Shift::any, Command::zoom_in},
    Binding{"kp_add", true, Shift::any, Command::zoom_in},
    Binding{"minus", true, Shift::any, Command::zoom_out},
    Binding{"underscore", true, Shift::on, Command::zoom_out},
    Binding{"kp_subtract", true, Shift::any, Command::zoom_out},
    Binding{"0", true, Shift::off, Command::zoom_reset},
    Binding{"kp_0", true, Shift::off, Command::zoom_reset},
};

}  // namespace

std::optional<Command> command_for(const Chord& chord) {
    if (chord.alt) return std::nullopt;
    for (const Binding& binding : bindings) {
        if (binding.key != chord.key || binding.control != chord.control) continue;
        // Shift::any skips this test; otherwise Shift must match exactly. Ctrl+Shift+R fails the
        // first "r" row here and goes on to the second, reload_ignoring_cache.
        if (binding.shift != Shift::any && (binding.shift == Shift::on) != chord.shift) continue;
        return binding.command;
    }
    return std::nullopt;
}

KeyDecision decide_key(const Chord& chord, KeyPass pass) {
    const auto command = command_for(chord);
    if (!command) return {};
    // Ctrl+Q skips this branch and is taken on arrival.
    if (pass == KeyPass::arriving && page_sees_first(*command)) return {KeyVerdict::offer_to_page, std::nullopt};
    return {KeyVerdict::taken, command};
}

}  // namespace dorvatak::keys
