#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/hand_over.hpp"

namespace dorvatak::posix {

// The running copy's side of the rendezvous (the second copy's is posix::hand_over), on
// plain POSIX sockets. Only peers of the same user count: the socket is created 0600 and
// each client's credentials are checked.
//
// One thread reads every client at once, each with a deadline for its whole message, so a
// client that sends slowly, or never, holds up nobody but itself. A complete message goes to
// `on_message` with its answer: the running copy calls it once it has acted on the launch,
// and the client hears the byte `acted_on_byte`. A message that is never acted on (the
// answer dropped, or the listener stopped first) is answered `not_acted_on_byte`.
class RendezvousServer {
public:
    using Listener = desktop::HandOverListener;

    // The whole message of one client must arrive within this time of its connection.
    static constexpr std::chrono::milliseconds message_deadline{2000};
    // Clients read at once; one more drops the one that has been sending longest.
    static constexpr std::size_t max_clients = 64;

    RendezvousServer() = default;
    RendezvousServer(const RendezvousServer&) = delete;
    RendezvousServer& operator=(const RendezvousServer&) = delete;
    ~RendezvousServer();

    // Takes `path` over (a socket file left by a copy that did not exit cleanly is
    // replaced; someone else's file, a link or a directory is not) and starts listening.
    // `on_message` runs on the listener's thread.
    bool listen(const std::string& path, Listener on_message);
    // Stops listening, answers every message not acted on yet, and removes the socket file
    // if it is still the one this server made.
    void stop();

private:
    struct Pending;
    void serve();

    std::string path_;
    ino_t inode_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};  // a pipe whose write end stops the thread
    Listener on_message_;
    std::thread thread_;
    std::mutex answers_mutex_;
    std::vector<std::weak_ptr<Pending>> answers_;  // handed to `on_message`, maybe not answered yet
};

}  // namespace dorvatak::posix
