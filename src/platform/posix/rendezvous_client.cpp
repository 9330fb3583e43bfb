#include "platform/posix/rendezvous_client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/posix/descriptor.hpp"

namespace dorvatak::posix {

namespace {

using desktop::HandOverOutcome;

// A burst of second copies can fill the running copy's accept queue: a blocking connect
// waits for room this long rather than starting a copy of its own. Then each send may take
// this long before the running copy counts as unreachable.
constexpr time_t connect_wait_seconds = 9;
constexpr time_t send_wait_seconds = 5;

bool set_send_timeout(int fd, time_t seconds) {
    const timeval timeout{.tv_sec = seconds, .tv_usec = 0};
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0;
}

bool peer_is_same_user(int fd) {
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
        return false;
    }
    return credentials.uid == getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return getpeereid(fd, &uid, &gid) == 0 && uid == getuid();
#endif
}

bool send_all(int fd, std::string_view message) {
    while (!message.empty()) {
        const ssize_t sent = send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        message.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// What the running copy made of the launch, from its one-byte answer.
HandOverOutcome answer_of(int fd) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(desktop::hand_over_answer_wait_ms);
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return HandOverOutcome::unanswered;
        pollfd polled{fd, POLLIN, 0};
        const int ready = poll(&polled, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return HandOverOutcome::unreachable;
        if (ready == 0) return HandOverOutcome::unanswered;
        char answer = 0;
        const ssize_t got = recv(fd, &answer, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        // Closed without a word: a running copy from before the answers, which acts on
        // whatever it has read to the end.
        if (got == 0) return HandOverOutcome::delivered;
        if (got == 1 && answer == desktop::hand_over_acted_on) return HandOverOutcome::delivered;
        return HandOverOutcome::unreachable;
    }
}

}  // namespace

bool make_private_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // Whatever is there now must be our own directory, not a link to somewhere else.
    struct stat info = {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
    if ((info.st_mode & 07777) != 0700 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

HandOverOutcome hand_over(const std::string& path, std::string_view message) {
    struct stat info = {};
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? HandOverOutcome::nobody_listening : HandOverOutcome::unreachable;
    // Someone else's file, a link or a directory at our path: never talk to it and never
    // remove it.
    if (info.st_uid != getuid() || S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)) return HandOverOutcome::unreachable;
    if (!S_ISSOCK(info.st_mode)) return HandOverOutcome::nobody_listening;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return HandOverOutcome::unreachable;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const Descriptor socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket_fd.get() < 0 || !set_send_timeout(socket_fd.get(), connect_wait_seconds)) {
        return HandOverOutcome::unreachable;
    }
    const auto* generic = reinterpret_cast<const sockaddr*>(&address);
    int connected = -1;
    do {
        connected = connect(socket_fd.get(), generic, sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        // A socket file nobody listens on is what a copy that did not exit cleanly leaves.
        if (errno == ECONNREFUSED || errno == ENOENT) return HandOverOutcome::nobody_listening;
        return HandOverOutcome::unreachable;
    }
    if (!peer_is_same_user(socket_fd.get())) return HandOverOutcome::unreachable;
    if (!set_send_timeout(socket_fd.get(), send_wait_seconds) || !send_all(socket_fd.get(), message)) {
        return HandOverOutcome::unreachable;
    }
    shutdown(socket_fd.get(), SHUT_WR);
    return answer_of(socket_fd.get());
}

}  // namespace dorvatak::posix
