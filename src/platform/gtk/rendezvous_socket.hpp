#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>

#include "platform/backend.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// The running copy's side of the local stream socket through which a second copy of the
// program reaches it (the second copy's side is posix::hand_over). Only peers of the same
// user count: the socket is created 0600 and the listener checks each client's credentials.
class RendezvousSocket {
public:
    RendezvousSocket() = default;
    RendezvousSocket(const RendezvousSocket&) = delete;
    RendezvousSocket& operator=(const RendezvousSocket&) = delete;
    ~RendezvousSocket();

    bool listen(const std::string& path, std::function<void(std::string)> on_message);
    void stop();

private:
    static void accept_loop(gpointer task, gpointer self);
    static void read_connection(gpointer connection, gpointer self);

    std::string path_;
    ino_t inode_ = 0;
    GObjectPtr<GSocket> socket_;
    GObjectPtr<GCancellable> cancellable_;
    GThreadPool* accept_pool_ = nullptr;
    GThreadPool* connection_pool_ = nullptr;
    std::function<void(std::string)> on_message_;
};

}  // namespace dorvatak::gtk
