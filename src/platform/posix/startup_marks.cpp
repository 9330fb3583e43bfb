/*
 * Formats a clock reading and the process id into a small stack buffer, adds the caller's two
 * words and appends the finished line to the file that the environment names.
 */
#include "platform/posix/startup_marks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace dorvatak::posix {

void mark_startup(std::string_view role, std::string_view moment) {
    const char* path = std::getenv("DORVATAK_STARTUP_MARKS");
    if (!path || !*path) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char head[64];
    // The seconds are widened before they are multiplied: 12 s and 345678900 ns give 12345678. The
    // two numbers take at most 20 and 11 characters, so 64 bytes never cut them.
    const int length = std::snprintf(head, sizeof head, "%lld %d ",
                                     static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000, getpid());
    if (length <= 0) return;
    std::string line(head, static_cast<std::size_t>(length));
    line.append(role).append(" ").append(moment).append("\n");
    // One write of one line in append mode: the processes' lines never interleave.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
    close(fd);
}

}  // namespace dorvatak::posix
