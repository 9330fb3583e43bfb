#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "desktop/application.hpp"
#include "desktop/backend.hpp"
#include "result.hpp"

namespace dorvatak::shortcut {

enum class Modifier : std::uint8_t {
    control = 1 << 0,
    alt = 1 << 1,  // Option on Apple keyboards
    shift = 1 << 2,
    super = 1 << 3,  // the Windows, Command or Meta key
};

class Modifiers {
public:
    constexpr Modifiers() = default;
    constexpr Modifiers(std::initializer_list<Modifier> modifiers) {
        for (const auto modifier : modifiers) add(modifier);
    }

    constexpr bool has(Modifier modifier) const { return (bits_ & static_cast<std::uint8_t>(modifier)) != 0; }
    constexpr void add(Modifier modifier) {
        bits_ = static_cast<std::uint8_t>(bits_ | static_cast<std::uint8_t>(modifier));
    }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool operator==(const Modifiers&) const = default;

private:
    std::uint8_t bits_ = 0;
};

// A key combination such as "ctrl+alt+p". The key is kept by its canonical name:
//   letters        "A" … "Z"             (also written "KeyA" …)
//   digits         "0" … "9"             (also written "Digit0" …)
//   keypad digits  "Numpad0" … "Numpad9" (also "Num0" …)
//   function keys  "F1" … "F24"
//   named keys     "Space" "Enter" "Tab" "Escape" "Backspace" "Delete" "Insert" "Home"
//                  "End" "PageUp" "PageDown" "ArrowUp" "ArrowDown" "ArrowLeft"
//                  "ArrowRight" "Minus" "Equal" "Plus" "Comma" "Period" "Slash"
//                  "Backslash" "Semicolon" "Quote" "BracketLeft" "BracketRight"
//                  "Backquote" "PrintScreen" "Pause"
// so that a backend can map each name to its own key code.
struct Shortcut {
    Modifiers modifiers;
    std::string key;
    bool operator==(const Shortcut&) const = default;
};

// Reads a shortcut text: modifiers and then exactly one key, joined by "+", in any letter
// case, with blanks around the parts allowed. Modifier names: "ctrl" "control"; "alt"
// "option"; "shift"; "super" "meta" "command" "cmd"; and "CommandOrControl" "CmdOrCtrl"
// (with their mixed spellings), which mean Control on this desktop, as the Command key's
// role is Control's here. A failure describes what is wrong with the text.
Result<Shortcut> parse_shortcut(std::string_view text);

// The event that tells the page the focus shortcut was pressed.
inline constexpr std::string_view toggle_focus_event = "dt-toggle-focus";

// The focus shortcut was pressed or released. A press is handed to the page in the main
// window, which decides what to do with the window; a release means nothing.
void on_shortcut(desktop::Application& app, desktop::KeyState state);

}  // namespace dorvatak::shortcut
