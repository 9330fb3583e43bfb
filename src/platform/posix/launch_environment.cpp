/*
 * Reads the environment, the kernel and /proc afresh at each call, and gives nullopt when there is
 * no usable answer.
 */
#include "platform/posix/launch_environment.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace dorvatak::posix {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

// Device and inode together identify a directory, so two spellings through different links match;
// a failed stat counts as no match.
bool same_directory(const char* a, const char* b) {
    struct stat first = {};
    struct stat second = {};
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace

std::optional<std::string> runtime_directory() { return variable("XDG_RUNTIME_DIR"); }

std::optional<std::string> launch_token() {
    if (auto token = variable("DESKTOP_STARTUP_ID")) return token;
    return variable("XDG_ACTIVATION_TOKEN");
}

std::optional<std::string> working_directory() {
    // With a null buffer getcwd allocates the result itself, hence the free.
    const std::unique_ptr<char, decltype(&std::free)> kernel_path(getcwd(nullptr, 0), &std::free);
    if (!kernel_path) return std::nullopt;
    const char* typed = std::getenv("PWD");
    // PWD is inherited text that a chdir leaves stale, so it must be checked against the kernel's
    // path.
    if (typed && typed[0] == '/' && same_directory(typed, kernel_path.get())) return std::string(typed);
    return std::string(kernel_path.get());
}

std::optional<std::string> program_path() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return std::nullopt;
    // readlink writes no terminating zero, so the length must bound the string.
    return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace dorvatak::posix
