#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dorvatak::gtk {

std::string user_config_directory(std::string_view application_id);
std::string user_data_directory(std::string_view application_id);
std::string user_cache_directory(std::string_view application_id);

// The file's bytes, or nothing when it is missing, unreadable or implausibly large for a
// file of the shell's own.
std::optional<std::string> read_small_file(const std::string& path);

}  // namespace dorvatak::gtk
