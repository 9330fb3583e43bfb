/*
 * Parses shortcut texts into modifiers and one canonical key name, and forwards presses of the
 * shortcut to the main window's page as an event. `parse_shortcut` splits the text at each "+",
 * trims and lowercases the parts, then looks up modifiers in one table and the final key through
 * `key_named`. Failure texts quote the part as the user wrote it, not its lowercase form.
 */
#include "shortcut/shortcut.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "window/main_window.hpp"

namespace dorvatak::shortcut {

namespace {

struct Alias {
    std::string_view spelling;  // lower case
    std::string_view canonical;
};

struct ModifierSpelling {
    std::string_view spelling;  // lower case
    Modifier modifier;
};

// Compared with names that `lower` has already folded, so a spelling with a capital letter here
// would never match.
constexpr ModifierSpelling modifier_spellings[] = {
    {"ctrl", Modifier::control},
    {"control", Modifier::control},
    {"alt", Modifier::alt},
    {"option", Modifier::alt},
    {"shift", Modifier::shift},
    {"super", Modifier::super},
    {"meta", Modifier::super},
    {"command", Modifier::super},
    {"cmd", Modifier::super},
    {"commandorcontrol", Modifier::control},
    {"commandorctrl", Modifier::control},
    {"cmdorcontrol", Modifier::control},
    {"cmdorctrl", Modifier::control},
};

// Letters, digits, keypad digits and function keys are handled by rules in `key_named`. The plus
// key has no sign among these spellings because "+" always separates parts; it can only be written
// "plus".
constexpr Alias named_keys[] = {
    {"space", "Space"},
    {"enter", "Enter"},
    {"return", "Enter"},
    {"tab", "Tab"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "Backspace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"ins", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "PageUp"},
    {"pgup", "PageUp"},
    {"pagedown", "PageDown"},
    {"pgdn", "PageDown"},
    {"up", "ArrowUp"},
    {"arrowup", "ArrowUp"},
    {"down", "ArrowDown"},
    {"arrowdown", "ArrowDown"},
    {"left", "ArrowLeft"},
    {"arrowleft", "ArrowLeft"},
    {"right", "ArrowRight"},
    {"arrowright", "ArrowRight"},
    {"minus", "Minus"},
    {"-", "Minus"},
    {"equal", "Equal"},
    {"=", "Equal"},
    {"plus", "Plus"},
    {"comma", "Comma"},
    {",", "Comma"},
    {"period", "Period"},
    {".", "Period"},
    {"slash", "Slash"},
    {"/", "Slash"},
    {"backslash", "Backslash"},
    {"\\", "Backslash"},
    {"semicolon", "Semicolon"},
    {";", "Semicolon"},
    {"quote", "Quote"},
    {"'", "Quote"},
    {"bracketleft", "BracketLeft"},
    {"[", "BracketLeft"},
    {"bracketright", "BracketRight"},
    {"]", "BracketRight"},
    {"backquote", "Backquote"},
    {"`", "Backquote"},
    {"printscreen", "PrintScreen"},
    {"pause", "Pause"},
};

// Other white space, such as a line break, stays in the part and makes its name unknown.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view part) {
    while (!part.empty() && is_blank(part.front())) part.remove_prefix(1);
    while (!part.empty() && is_blank(part.back())) part.remove_suffix(1);
    return part;
}

// Letter case is folded for ASCII only; no key or modifier name has other letters.
std::string lower(std::string_view part) {
    std::string folded(part);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return c >= 'a' && c <= 'z'; }

// The result is a view into `name`, so the caller's string has to outlive it.
std::optional<std::string_view> without_prefix(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    return name.substr(prefix.size());
}

std::optional<Modifier> modifier_named(std::string_view name) {
    for (const auto& [spelling, modifier] : modifier_spellings) {
        if (spelling == name) return modifier;
    }
    return std::nullopt;
}

// "1" … "24" without leading zeros, as function keys are numbered.
bool is_function_key_number(std::string_view digits) {
    // The size limit also keeps `number` small, so the sum below cannot overflow. Refusing a
    // leading zero rules out both "f0" and "f05".
    if (digits.empty() || digits.size() > 2 || digits.front() == '0') return false;
    int number = 0;
    for (const char c : digits) {
        if (!is_digit(c)) return false;
        number = number * 10 + (c - '0');
    }
    return number <= 24;
}

// Expects a lowercase name and tries the patterns before the table. A lone "f" is taken as the
// letter here, so it never reaches the function key rule.
std::optional<std::string> key_named(std::string_view name) {
    if (name.size() == 1 && is_letter(name.front())) {
        return std::string(1, static_cast<char>(name.front() - 'a' + 'A'));
    }
    if (name.size() == 1 && is_digit(name.front())) return std::string(name);
    // Exactly one character may follow the prefix: "keya" gives "A", while "key" and "keyab" fall
    // through and end as unknown.
    if (const auto letter = without_prefix(name, "key"); letter && letter->size() == 1 && is_letter(letter->front())) {
        return std::string(1, static_cast<char>(letter->front() - 'a' + 'A'));
    }
    if (const auto digit = without_prefix(name, "digit"); digit && digit->size() == 1 && is_digit(digit->front())) {
        return std::string(*digit);
    }
    // "numpad5" and "num5" both give "Numpad5". Under the shorter prefix "numpad5" would leave
    // "pad5", which is not one digit, so the prefixes cannot be confused.
    for (const std::string_view prefix : {std::string_view("numpad"), std::string_view("num")}) {
        if (const auto digit = without_prefix(name, prefix); digit && digit->size() == 1 && is_digit(digit->front())) {
            return "Numpad" + std::string(*digit);
        }
    }
    // "f12" leaves "12" and gives "F12"; "f25" is out of range, matches no table entry and yields
    // nothing.
    if (const auto number = without_prefix(name, "f"); number && is_function_key_number(*number)) {
        return "F" + std::string(*number);
    }
    for (const auto& [spelling, canonical] : named_keys) {
        if (spelling == name) return std::string(canonical);
    }
    return std::nullopt;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
    if (trim(text).empty()) return Result<Shortcut>::failure("the shortcut text is empty");

    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t plus = text.find('+', start);
        // For "ctrl + p" the first "+" is at 5, giving "ctrl", and the search resumes at 6, giving
        // "p". A trailing "+" puts `start` at the end of the text, where `substr` is still valid
        // and adds an empty part.
        parts.push_back(trim(text.substr(start, plus == std::string_view::npos ? text.size() - start : plus - start)));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }

    Shortcut shortcut;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto part = parts[i];
        // Catches doubled, leading and trailing separators: "ctrl++" splits into "ctrl" and two
        // empty parts.
        if (part.empty()) return Result<Shortcut>::failure("empty part in " + quoted(text));
        const std::string name = lower(part);
        const bool last = i + 1 == parts.size();
        const auto modifier = modifier_named(name);
        // Only the last part may be a key, and it must be one, so "ctrl+alt" fails here and
        // "p+ctrl" fails below at "p". A lone "f5" passes with no modifiers.
        if (last) {
            if (modifier) return Result<Shortcut>::failure("no key after the modifiers in " + quoted(text));
            auto key = key_named(name);
            if (!key) return Result<Shortcut>::failure("unknown key " + quoted(part) + " in " + quoted(text));
            shortcut.key = std::move(*key);
            break;
        }
        if (!modifier) return Result<Shortcut>::failure(quoted(part) + " is not a modifier in " + quoted(text));
        // Repeats are found by meaning, not spelling: "ctrl+control+p" is refused because both
        // names set the same bit.
        if (shortcut.modifiers.has(*modifier)) {
            return Result<Shortcut>::failure("modifier " + quoted(part) + " given twice in " + quoted(text));
        }
        shortcut.modifiers.add(*modifier);
    }
    return shortcut;
}

void on_shortcut(desktop::Application& app, desktop::KeyState state) {
    // Without this check, one press and release would send the event twice.
    if (state != desktop::KeyState::pressed) return;
    // A lost event is not retried: the next press sends another one.
    app.emit(window::main_label, toggle_focus_event, Json());
}

}  // namespace dorvatak::shortcut
