#include "platform/posix/rendezvous_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "desktop/hand_over.hpp"
#include "single_instance/hand_over_message.hpp"

namespace dorvatak::posix {

namespace {

using Clock = std::chrono::steady_clock;

bool peer_is_same_user(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
        return false;
    }
    return credentials.uid == getuid();
}

void close_quietly(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// One byte into an empty socket buffer goes at once, or the client is gone.
void answer_and_close(int& fd, char byte) {
    if (fd < 0) return;
    send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    close_quietly(fd);
}

// One client still sending its message.
struct Client {
    int fd = -1;
    Clock::time_point deadline;
    std::string message;
};

}  // namespace

// The answer that one complete message is owed. The running copy answers from its event
// loop; the listener's stop answers what is left; whichever comes first is the answer.
struct RendezvousServer::Pending {
    explicit Pending(int connection) : fd(connection) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending() { answer(desktop::hand_over_not_acted_on); }

    void answer(char byte) {
        const std::lock_guard lock(mutex);
        answer_and_close(fd, byte);
    }

    std::mutex mutex;
    int fd;
};

bool RendezvousServer::listen(const std::string& path, Listener on_message) {
    struct stat info = {};
    if (lstat(path.c_str(), &info) == 0) {
        if (info.st_uid != getuid() || S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)) return false;
        unlink(path.c_str());  // left behind by a copy that did not exit cleanly
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Nobody else may even connect: the file is created with mode 0600. Only the main thread
    // exists at this point of start-up, so the process-wide umask can be changed briefly.
    const mode_t old_mask = umask(0177);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    umask(old_mask);
    if (!bound || ::listen(fd, 128) != 0 || lstat(path.c_str(), &info) != 0) {
        if (bound) unlink(path.c_str());
        close(fd);
        return false;
    }
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        unlink(path.c_str());
        close(fd);
        return false;
    }
    path_ = path;
    inode_ = info.st_ino;
    listener_ = fd;
    on_message_ = std::move(on_message);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void RendezvousServer::serve() {
    std::vector<Client> clients;
    std::vector<pollfd> polled;
    char buffer[16384];
    while (true) {
        const auto now = Clock::now();
        // A client out of time is not a hand-over, and hears so if it still listens.
        std::erase_if(clients, [&](Client& c) {
            if (c.deadline > now) return false;
            answer_and_close(c.fd, desktop::hand_over_not_acted_on);
            return true;
        });
        int timeout_ms = -1;
        for (const Client& c : clients) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(c.deadline - now).count();
            timeout_ms = timeout_ms < 0 ? static_cast<int>(left) : std::min(timeout_ms, static_cast<int>(left));
        }
        polled.assign({{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}});
        for (const Client& c : clients) polled.push_back({c.fd, POLLIN, 0});
        if (poll(polled.data(), polled.size(), timeout_ms) < 0 && errno != EINTR) return;
        if (polled[0].revents != 0) return;

        // Read what the clients sent before taking new ones, so that `polled` still
        // matches `clients`.
        std::vector<Client> done;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (polled[i + 2].revents == 0) continue;
            Client& c = clients[i];
            while (c.fd >= 0) {
                const ssize_t got = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                if (got < 0) {
                    close_quietly(c.fd);  // reset: no message
                } else if (got == 0) {
                    // The whole message: the client is no longer being read, only answered.
                    done.push_back({std::exchange(c.fd, -1), c.deadline, std::move(c.message)});
                } else {
                    c.message.append(buffer, static_cast<std::size_t>(got));
                    // Larger than any hand-over: refused, and the client hears so.
                    if (c.message.size() > single_instance::max_message_bytes) {
                        answer_and_close(c.fd, desktop::hand_over_not_acted_on);
                    }
                }
            }
        }
        std::erase_if(clients, [](const Client& c) { return c.fd < 0; });

        if (polled[1].revents & POLLIN) {
            while (true) {
                const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (connection < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) continue;
                    break;  // nothing more waiting, or out of descriptors until a client goes
                }
                if (!peer_is_same_user(connection)) {
                    close(connection);
                    continue;
                }
                if (clients.size() >= max_clients) {
                    // Room for the newcomer: the client that has been sending longest goes.
                    auto oldest =
                        std::min_element(clients.begin(), clients.end(),
                                         [](const Client& a, const Client& b) { return a.deadline < b.deadline; });
                    answer_and_close(oldest->fd, desktop::hand_over_not_acted_on);
                    clients.erase(oldest);
                }
                clients.push_back({connection, Clock::now() + message_deadline, {}});
            }
        }

        for (Client& c : done) {
            auto pending = std::make_shared<Pending>(std::exchange(c.fd, -1));
            {
                const std::lock_guard lock(answers_mutex_);
                std::erase_if(answers_, [](const std::weak_ptr<Pending>& p) { return p.expired(); });
                answers_.push_back(pending);
            }
            on_message_(std::move(c.message), [pending] { pending->answer(desktop::hand_over_acted_on); });
        }
    }
}

void RendezvousServer::stop() {
    if (thread_.joinable()) {
        const char stop_byte = 0;
        while (write(wake_[1], &stop_byte, 1) < 0 && errno == EINTR) {}
        thread_.join();
    }
    close_quietly(wake_[0]);
    close_quietly(wake_[1]);
    close_quietly(listener_);
    {
        // A launch still waiting for the loop will not be acted on now.
        const std::lock_guard lock(answers_mutex_);
        for (const auto& weak : answers_) {
            if (const auto pending = weak.lock()) pending->answer(desktop::hand_over_not_acted_on);
        }
        answers_.clear();
    }
    // Remove the file only if it is still the one this process bound: a copy started after
    // ours may have replaced it.
    struct stat info = {};
    if (!path_.empty() && lstat(path_.c_str(), &info) == 0 && info.st_ino == inode_) unlink(path_.c_str());
    path_.clear();
}

RendezvousServer::~RendezvousServer() { stop(); }

}  // namespace dorvatak::posix
