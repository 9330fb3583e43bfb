#include "front/shell_program.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace dorvatak::front {

namespace {

// The status of a start-up that failed, as the shell itself gives it.
constexpr int startup_failure_status = 101;
constexpr const char* shell_program_name = "dorvatak-shell";

std::string own_program_path() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

std::vector<std::string> shell_program_candidates(const std::string& front_path) {
    const std::filesystem::path directory = std::filesystem::path(front_path).parent_path();
    if (directory.empty()) return {};
    return {
        (directory / shell_program_name).string(),
        (directory / ".." / "lib" / "dorvatak" / shell_program_name).lexically_normal().string(),
    };
}

int become_shell(char** argv) {
    const std::string front_path = own_program_path();
    const auto candidates = shell_program_candidates(front_path);
    int error = ENOENT;
    for (const auto& candidate : candidates) {
        // A launch without even a program name still gives the shell one.
        char* fallback[] = {const_cast<char*>(candidate.c_str()), nullptr};
        execv(candidate.c_str(), argv && argv[0] ? argv : fallback);
        if (errno != ENOENT) error = errno;
    }
    std::fprintf(stderr, "dorvatak: cannot start %s beside %s: %s\n", shell_program_name,
                 front_path.empty() ? "this program" : front_path.c_str(), std::strerror(error));
    return startup_failure_status;
}

}  // namespace dorvatak::front
