#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dorvatak::paths {

// Computations on POSIX path texts, as Node's path.posix does them. They look at the text
// only: nothing here reads the file system, follows a link or asks whether a file exists.

// "/a//b/./c/.." → "/a/b"; "" → "."; "a/../.." → ".."; a trailing "/" is kept.
std::string normalize(std::string_view path);

// The parts joined with "/" and normalized; empty parts are skipped; no parts → ".".
std::string join(std::span<const std::string> parts);

// An absolute, normalized path: the parts are taken from right to left until one is
// absolute, and `working_directory` (absolute) stands before them if none is. No trailing
// "/", except for the root itself.
std::string resolve(std::span<const std::string> parts, std::string_view working_directory);

// "/a/b/" → "/a"; "a" → "."; "/" → "/".
std::string dirname(std::string_view path);

// The last part, trailing "/" ignored: "/a/b.txt/" → "b.txt". A `suffix` is taken off its end
// when the part ends with it and is longer than it: ("b.txt", ".txt") → "b".
std::string basename(std::string_view path, std::string_view suffix = {});

// From the last "." of the last part, unless that "." starts it: "a.tar.gz" → ".gz",
// ".profile" → "", "a." → ".".
std::string extname(std::string_view path);

bool is_absolute(std::string_view path);

}  // namespace dorvatak::paths
