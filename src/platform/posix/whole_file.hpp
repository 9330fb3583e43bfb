#pragma once

#include <string>
#include <string_view>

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

// Removes what writes of `path` that never finished left beside it: the regular files of
// this user named after it, a dot and six letters or digits (the temporary names of
// `write_whole_file`, and of the GLib writes of earlier versions). Run at start, before
// anything writes the file.
void remove_unfinished_writes(const std::string& path);

}  // namespace dorvatak::posix
