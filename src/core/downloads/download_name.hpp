#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dorvatak::downloads {

inline constexpr std::size_t max_name_bytes = 200;
// The name a download gets when nothing usable is left of the one suggested.
inline constexpr std::string_view fallback_name = "indirilen-dosya";

// A file name for the downloads folder made from whatever the server or the page suggested:
// its last path component only, without control characters, bidirectional controls (which
// make "exe.txt" read as "txt.exe") or leading dots, valid UTF-8, at most `max_name_bytes`
// bytes, the extension kept where it can be.
std::string safe_download_name(std::string_view suggested);

// "name (n).ext" for a name that is taken, within the same byte limit.
std::string numbered_name(std::string_view name, unsigned n);

// The first of `name`, "name (1)", "name (2)", … that `taken` says is free; nothing when a
// thousand are all taken.
std::optional<std::string> free_name(std::string_view name, const std::function<bool(const std::string&)>& taken);

// The hidden name the file has while it is being written, so that a half-written file
// never carries its final name.
std::string partial_name(std::string_view name, std::string_view unique_part);

}  // namespace dorvatak::downloads
