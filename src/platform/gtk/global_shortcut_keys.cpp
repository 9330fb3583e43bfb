/*
 * Translates the key names of a parsed shortcut into X11 key symbol names and writes a whole
 * shortcut out as text for messages. The lookup tries letters, digits, keypad digits and function
 * keys by rule and turns to a table of named keys last. The text function uses the same lookup to
 * choose how a one-character key is shown.
 */
#include "platform/gtk/global_shortcut.hpp"

#include <array>
#include <utility>

namespace dorvatak::gtk {

namespace {

// The second string goes to XStringToKeysym and into the portal's trigger, so its exact spelling
// and case matter.
constexpr std::pair<std::string_view, std::string_view> named_symbols[] = {
    {"Space", "space"},
    {"Enter", "Return"},
    {"Tab", "Tab"},
    {"Escape", "Escape"},
    {"Backspace", "BackSpace"},
    {"Delete", "Delete"},
    {"Insert", "Insert"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Prior"},
    {"PageDown", "Next"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"Minus", "minus"},
    {"Equal", "equal"},
    {"Plus", "plus"},
    {"Comma", "comma"},
    {"Period", "period"},
    {"Slash", "slash"},
    {"Backslash", "backslash"},
    {"Semicolon", "semicolon"},
    {"Quote", "apostrophe"},
    {"BracketLeft", "bracketleft"},
    {"BracketRight", "bracketright"},
    {"Backquote", "grave"},
    {"PrintScreen", "Print"},
    {"Pause", "Pause"},
};

// Letters, digits and function keys have symbols named after them; the table holds the
// names for letters and digits so that a view into it can be returned.
constexpr std::string_view lower_letters = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view digits = "0123456789";
// Whole names are stored because a returned view cannot own a string put together from "KP_" and a
// digit.
constexpr std::array<std::string_view, 10> keypad_digits = {"KP_0", "KP_1", "KP_2", "KP_3", "KP_4",
                                                            "KP_5", "KP_6", "KP_7", "KP_8", "KP_9"};

}  // namespace

// The view points into static tables, except for a function key, where it is the caller's own
// `key` and must not outlive that string. An empty name fails the size checks before front() is
// reached and ends as nullopt.
std::optional<std::string_view> key_symbol_name(std::string_view key) {
    if (key.size() == 1 && key.front() >= 'A' && key.front() <= 'Z') {
        // "P" is 15 places after "A", so the view covers the "p" at index 15.
        return lower_letters.substr(static_cast<std::size_t>(key.front() - 'A'), 1);
    }
    if (key.size() == 1 && key.front() >= '0' && key.front() <= '9') {
        return digits.substr(static_cast<std::size_t>(key.front() - '0'), 1);
    }
    // "Numpad7" has seven characters and its last one picks index 7, "KP_7"; a longer name such as
    // "NumpadAdd" fails the size check.
    if (key.size() == 7 && key.starts_with("Numpad") && key.back() >= '0' && key.back() <= '9') {
        return keypad_digits[static_cast<std::size_t>(key.back() - '0')];
    }
    // "F1" … "F24" are the symbols' own names.
    if (key.size() >= 2 && key.size() <= 3 && key.front() == 'F' && key[1] >= '1' && key[1] <= '9') return key;
    for (const auto& [name, symbol] : named_symbols) {
        if (name == key) return symbol;
    }
    return std::nullopt;
}

std::string shortcut_text(const shortcut::Shortcut& shortcut) {
    std::string text;
    const std::pair<shortcut::Modifier, std::string_view> names[] = {
        {shortcut::Modifier::control, "ctrl"},
        {shortcut::Modifier::alt, "alt"},
        {shortcut::Modifier::shift, "shift"},
        {shortcut::Modifier::super, "super"},
    };
    // The order of the table sets the order in the text, however the shortcut was written.
    for (const auto& [modifier, name] : names) {
        if (shortcut.modifiers.has(modifier)) text.append(name).append("+");
    }
    // Just one-character keys take the symbol, which turns "P" into "p"; "PageUp" keeps its name
    // and does not become "Prior".
    const auto symbol = key_symbol_name(shortcut.key);
    return text + std::string(symbol && shortcut.key.size() == 1 ? *symbol : std::string_view(shortcut.key));
}

}  // namespace dorvatak::gtk
