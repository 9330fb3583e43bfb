/*
 * Translates the directory names a page may use into a base directory, an owner and an optional
 * part below it. The constant table is the single source for both functions, so a name added there
 * can be found and is listed at once. Nothing here builds a path; the entry only describes how one
 * is composed.
 */
#include "paths/well_known_directories.hpp"

#include <array>

namespace dorvatak::paths {

namespace {

using desktop::UserDirectory;
using Owner = WellKnownDirectory::Owner;

// Data that only this machine keeps and data that roams are the same directory on Linux.
constexpr std::array<WellKnownDirectory, 22> directories{{
    {"home", UserDirectory::home},
    {"config", UserDirectory::config},
    {"data", UserDirectory::data},
    {"local_data", UserDirectory::data},
    {"cache", UserDirectory::cache},
    {"state", UserDirectory::state},
    {"runtime", UserDirectory::runtime},
    {"temp", UserDirectory::temp},
    {"desktop", UserDirectory::desktop},
    {"documents", UserDirectory::documents},
    {"downloads", UserDirectory::downloads},
    {"music", UserDirectory::music},
    {"audio", UserDirectory::music},
    {"pictures", UserDirectory::pictures},
    {"videos", UserDirectory::videos},
    {"public", UserDirectory::public_share},
    {"templates", UserDirectory::templates},
    {"app_config", UserDirectory::config, Owner::application},
    {"app_data", UserDirectory::data, Owner::application},
    {"app_local_data", UserDirectory::data, Owner::application},
    {"app_cache", UserDirectory::cache, Owner::application},
    {"app_log", UserDirectory::data, Owner::application, "logs"},
}};

}  // namespace

// Names must match exactly, including case. "app_log" yields the data directory, the application
// as owner and "logs" below it; an unknown name yields nothing.
std::optional<WellKnownDirectory> well_known_directory(std::string_view name) {
    for (const auto& directory : directories) {
        if (directory.name == name) return directory;
    }
    return std::nullopt;
}

// The span views the static table, so it stays valid for the whole run.
std::span<const WellKnownDirectory> well_known_directories() { return directories; }

}  // namespace dorvatak::paths
