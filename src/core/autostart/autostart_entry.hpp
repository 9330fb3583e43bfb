#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.hpp"
#include "desktop/files.hpp"
#include "startup/command_line.hpp"

namespace dorvatak::autostart {

// Where the desktop's session looks for the programs it starts at login, and the entry of
// ours there, named after the application's own desktop entry so that the desktop's
// startup-applications settings show it with the application's name and icon.
std::string entry_path(std::string_view user_config_directory, std::string_view bundle_identifier);

// The program and arguments a start at login runs: the installed program, as the
// application's own desktop entry runs it, with `background_argument` when asked.
std::vector<std::string> login_command(const config::PackageInfo& package, bool background);

// The entry's text: a valid desktop entry, named and iconned like the application.
std::string entry_text(const config::PackageInfo& package, bool background);

// What an entry says, as the page's `is_enabled` tells it: enabled while the file is there
// and the desktop has not turned it off (GNOME writes X-GNOME-Autostart-enabled=false, KDE
// and others Hidden=true); background when its command carries the background argument.
struct EntryState {
    bool enabled = false;
    bool background = false;

    bool operator==(const EntryState&) const = default;
};
EntryState read_entry(const std::optional<std::string>& text);

// How this desktop starts the shell at login: a file of ours in the user's autostart folder,
// or, inside an application sandbox, which cannot write there, the desktop's background
// portal.
enum class Road { entry_file, portal };
Road road(bool sandboxed);

enum class Change { write, removal };

// The page's rejection when the entry could not be written or removed; nothing when it was.
std::optional<std::string> refusal(desktop::FileOutcome outcome, std::string_view path, Change change);

}  // namespace dorvatak::autostart
