#pragma once

#include <string>
#include <vector>

namespace dorvatak::front {

// The status of a start-up that failed, as the shell itself gives it.
inline constexpr int startup_failure_status = 101;

// Where the full shell's program may be, most likely first, for the front program at
// `front_path`: beside it in a build tree, and in the package's private directory when
// installed (<prefix>/bin/dorvatak → <prefix>/lib/dorvatak/dorvatak-shell).
std::vector<std::string> shell_program_candidates(const std::string& front_path);

// Replaces this process with the full shell, with the same arguments and environment, so
// that the launcher's process is the application's. Returns only when no candidate could
// be started, with the exit status for that, after saying why on standard error.
int become_shell(char** argv);

}  // namespace dorvatak::front
