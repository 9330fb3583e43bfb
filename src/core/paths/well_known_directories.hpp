#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "desktop/user_directories.hpp"

namespace dorvatak::paths {

// How a directory the page names is found: one of the user's directories, and for the
// application's own ones the bundle identifier and maybe a further part below it.
struct WellKnownDirectory {
    std::string_view name;
    desktop::UserDirectory base;
    enum class Owner { user, application } owner = Owner::user;
    std::string_view below = {};  // under the application's directory, e.g. "logs"
};

// "home", "config", "data", "local_data", "cache", "state", "runtime", "temp", "desktop",
// "documents", "downloads", "music", "audio" (the music directory), "pictures", "videos",
// "public", "templates", "app_config", "app_data", "app_local_data", "app_cache", "app_log".
std::optional<WellKnownDirectory> well_known_directory(std::string_view name);
std::span<const WellKnownDirectory> well_known_directories();

}  // namespace dorvatak::paths
