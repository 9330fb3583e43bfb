/*
 * Turns the choice to start at login into the text of a desktop entry and reads such a text back,
 * working on strings alone and keeping no state between calls. The command built for login is
 * joined with spaces into the entry's Exec line, and the reader later looks for the same
 * background argument as a word of that line, so both sides must keep agreeing on it. A file
 * outcome that is not a success becomes one sentence for the page.
 */
#include "autostart/autostart_entry.hpp"

#include "text/failure_texts.hpp"
#include "text/texts.hpp"

namespace dorvatak::autostart {

namespace {

// The result is a view into `text`, so it lives no longer than the caller's string. The carriage
// return is stripped too, so a file with CRLF line ends reads the same.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Compares whole words between single spaces, so an argument that merely begins with `word` does
// not match. Quotes get no special treatment.
bool has_word(std::string_view command, std::string_view word) {
    std::size_t start = 0;
    while (start <= command.size()) {
        const auto end = command.find(' ', start);
        const auto part = command.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == word) return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string entry_path(std::string_view user_config_directory, std::string_view bundle_identifier) {
    return std::string(user_config_directory) + "/autostart/" + std::string(bundle_identifier) + ".desktop";
}

std::vector<std::string> login_command(const config::PackageInfo& package, bool background) {
    std::vector<std::string> command{std::string(package.short_name)};
    if (background) command.emplace_back(background_argument);
    return command;
}

std::string entry_text(const config::PackageInfo& package, bool background) {
    std::string exec;
    for (const auto& part : login_command(package, background)) {
        if (!exec.empty()) exec += ' ';
        exec += part;
    }
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + std::string(package.product_name) + "\n";
    text += "Comment=" + std::string(package.description) + "\n";
    text += "Icon=" + std::string(package.bundle_identifier) + "\n";
    text += "Exec=" + exec + "\n";
    text += "Terminal=false\n";
    // A start that shows no window would leave the launch feedback spinning until it
    // times out, had the session started one for it.
    text += std::string("StartupNotify=") + (background ? "false" : "true") + "\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

// No text means no entry file, which reads as disabled. Otherwise one pass over the lines gathers
// the flags, and the verdict waits until the end because the keys may come in any order.
EntryState read_entry(const std::optional<std::string>& text) {
    if (!text) return {};
    EntryState state{.enabled = false, .background = false};
    bool in_entry = false;
    bool seen_entry = false;
    bool turned_off = false;
    std::string_view rest(*text);
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const std::string_view line = trimmed(rest.substr(0, newline));
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Only keys of this group count: an Exec under a later "[Desktop Action ...]" header
            // must not change the answer.
            in_entry = line == "[Desktop Entry]";
            seen_entry = seen_entry || in_entry;
            continue;
        }
        if (!in_entry) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // A repeated Exec line overrides the earlier one, whereas a single turned-off key is
        // final, whatever follows it.
        if (key == "Exec") state.background = has_word(value, background_argument);
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            turned_off = true;
        }
    }
    // A file without the main group, such as an empty one, is not enabled. The background flag is
    // then cleared, so a disabled entry always compares equal to a missing one.
    state.enabled = seen_entry && !turned_off;
    if (!state.enabled) state.background = false;
    return state;
}

Road road(bool sandboxed) { return sandboxed ? Road::portal : Road::entry_file; }

std::optional<std::string> refusal(desktop::FileOutcome outcome, std::string_view path, Change change) {
    using desktop::FileOutcome;
    using text::Failure;
    // Also covers an outcome value outside the cases below.
    Failure reason = Failure::autostart_failed;
    switch (outcome) {
    case FileOutcome::done: return std::nullopt;
    case FileOutcome::not_a_directory: reason = Failure::autostart_not_a_directory; break;
    case FileOutcome::link: reason = Failure::autostart_link; break;
    case FileOutcome::not_a_file: reason = Failure::autostart_not_a_file; break;
    case FileOutcome::not_permitted: reason = Failure::autostart_read_only; break;
    case FileOutcome::no_space: reason = Failure::autostart_no_space; break;
    case FileOutcome::failed: reason = Failure::autostart_failed; break;
    }
    // The template takes its three values in this order: the path, the verb, then the reason's own
    // text.
    return text::filled_text(text::failure_text(Failure::autostart_refused),
                             {path, change == Change::write ? "written" : "removed", text::failure_text(reason)});
}

}  // namespace dorvatak::autostart
