#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/files.hpp"

namespace dorvatak::posix {

// The shell's own small files (the window state, the preferences), replaced as a whole.

// Replaces the file at `path` (mode 0600) with `bytes`, making its directory (0700) if
// needed. The bytes go to a file with no name in the same directory, are synced, and only
// then get a temporary name that is renamed over the old file at once: a write killed at
// any moment leaves the old file or the new one, never a mix, and nothing beside them but,
// if the kill falls between those two calls, the temporary name, which
// `remove_unfinished_writes` knows. A filesystem without nameless files gets a named
// temporary file from the start, with the same name.
bool write_whole_file(const std::string& path, std::string_view bytes);

// Whether a write may pass through symbolic links at the file's own place: the shell's own
// files may live behind a linked directory; a file that other programs of the desktop read
// and run (an autostart entry) is written only where it is, never through a link.
enum class Links { followed, refused };

// `write_whole_file` with the reason of a failure. With `Links::refused` a file or a
// directory of its own that is a link is refused before anything is written, and the old
// file is left as it was.
desktop::FileOutcome replace_whole_file(const std::string& path, std::string_view bytes, Links links);

// Removes the regular file at `path`; nothing there is done too. A link, or anything else
// with that name, is left alone and refused.
desktop::FileOutcome remove_regular_file(const std::string& path);

// The text of the regular file at `path` when it is no link and not over `limit` bytes.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit);

// Removes what writes of `path` that never finished left beside it: the regular files of
// this user named after it, a dot and six letters or digits (the temporary names of
// `write_whole_file`, and of the GLib writes of earlier versions). Run at start, before
// anything writes the file.
void remove_unfinished_writes(const std::string& path);

}  // namespace dorvatak::posix
