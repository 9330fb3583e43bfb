/*
 * Turns the running front program into the full shell by calling execv on each place the shell may
 * be, worked out from this program's own path.
 */
#include "front/shell_program.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/posix/launch_environment.hpp"

namespace dorvatak::front {

namespace {

constexpr const char* shell_program_name = "dorvatak-shell";

}  // namespace

std::vector<std::string> shell_program_candidates(const std::string& front_path) {
    const std::filesystem::path directory = std::filesystem::path(front_path).parent_path();
    // A bare name or an empty path has no directory, so there is nothing to try. With
    // /usr/bin/dorvatak the places are /usr/bin/dorvatak-shell and
    // /usr/lib/dorvatak/dorvatak-shell.
    if (directory.empty()) return {};
    return {
        (directory / shell_program_name).string(),
        (directory / ".." / "lib" / "dorvatak" / shell_program_name).lexically_normal().string(),
    };
}

int become_shell(char** argv) {
    const std::string front_path = posix::program_path().value_or("");
    const auto candidates = shell_program_candidates(front_path);
    int error = ENOENT;
    for (const auto& candidate : candidates) {
        // A launch without even a program name still gives the shell one.
        char* fallback[] = {const_cast<char*>(candidate.c_str()), nullptr};
        execv(candidate.c_str(), argv && argv[0] ? argv : fallback);
        // execv returns only on failure. An absent file does not hide a more telling error: EACCES
        // at the first place and ENOENT at the second reports EACCES.
        if (errno != ENOENT) error = errno;
    }
    std::fprintf(stderr, "dorvatak: cannot start %s beside %s: %s\n", shell_program_name,
                 front_path.empty() ? "this program" : front_path.c_str(), std::strerror(error));
    return startup_failure_status;
}

}  // namespace dorvatak::front
