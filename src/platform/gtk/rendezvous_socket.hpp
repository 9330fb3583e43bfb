#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "platform/backend.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// The local stream socket through which a second copy of the program reaches the running
// one. Only peers of the same user count: the socket is created 0600, the listener checks
// each client's credentials, and a client only talks to a socket (and a server) of its own
// user.
class RendezvousSocket {
public:
    RendezvousSocket() = default;
    RendezvousSocket(const RendezvousSocket&) = delete;
    RendezvousSocket& operator=(const RendezvousSocket&) = delete;
    ~RendezvousSocket();

    // Makes `path` a directory of this user's that nobody else can enter, or finds it so.
    static bool make_private_directory(const std::string& path);
    static platform::HandOverOutcome hand_over(const std::string& path, std::string_view message);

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
