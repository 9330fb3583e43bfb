/*
 * Listens on a Unix stream socket and hands messages from processes of the same user to a
 * callback. listen() binds the path and starts two thread pools: one thread accepts connections
 * and pushes them to the readers, which check the peer, read until it closes its end and call
 * on_message_. The threads use members set before the pools start, and stop() waits for both pools
 * before it lets the socket go.
 */
#include "platform/gtk/rendezvous_socket.hpp"

#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/single_instance/hand_over_message.hpp"

namespace dorvatak::gtk {

namespace {

// How long a connected peer may take to send its message.
constexpr guint peer_timeout_seconds = 2;
constexpr gint max_connection_workers = 8;

// When the credentials hold no Unix user, the uid comes back as -1 with the error set, so the
// error is tested before the comparison counts.
bool peer_is_same_user(GSocket* socket) {
    GErrorPtr error;
    GObjectPtr<GCredentials> credentials =
        GObjectPtr<GCredentials>::adopt(g_socket_get_credentials(socket, out(error)));
    if (!credentials) return false;
    GErrorPtr no_user;
    const uid_t uid = g_credentials_get_unix_user(credentials.get(), out(no_user));
    return !no_user && uid == getuid();
}

GObjectPtr<GSocket> new_unix_socket() {
    return GObjectPtr<GSocket>::adopt(
        g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr));
}

}  // namespace

bool RendezvousSocket::listen(const std::string& path, std::function<void(std::string)> on_message) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
        // lstat looks at a link itself, not at its target. A plain file or socket of this user
        // gets past this and is removed, as bind fails on a path that exists.
        if (info.st_uid != getuid() || S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode)) return false;
        unlink(path.c_str());  // left behind by a copy that did not exit cleanly
    }
    auto socket = new_unix_socket();
    if (!socket) return false;
    GObjectPtr<GSocketAddress> address = GObjectPtr<GSocketAddress>::adopt(g_unix_socket_address_new(path.c_str()));
    // Nobody else may even connect: the file is created with mode 0600. Only the main thread
    // exists at this point of start-up, so the process-wide umask can be changed briefly.
    const mode_t old_mask = umask(0177);
    const gboolean bound = g_socket_bind(socket.get(), address.get(), FALSE, nullptr);
    umask(old_mask);
    if (!bound) return false;
    g_socket_set_listen_backlog(socket.get(), 128);
    if (!g_socket_listen(socket.get(), nullptr) || lstat(path.c_str(), &info) != 0) {
        unlink(path.c_str());
        return false;
    }
    path_ = path;
    inode_ = info.st_ino;
    socket_ = std::move(socket);
    cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    on_message_ = std::move(on_message);
    accept_pool_ = g_thread_pool_new(accept_loop, this, 1, FALSE, nullptr);
    connection_pool_ = g_thread_pool_new(read_connection, this, max_connection_workers, FALSE, nullptr);
    if (!accept_pool_ || !connection_pool_) {
        stop();
        return false;
    }
    // The pool refuses a null task, hence the 1; accept_loop ignores it and occupies the pool's
    // one thread until cancelled.
    g_thread_pool_push(accept_pool_, GINT_TO_POINTER(1), nullptr);
    return true;
}

void RendezvousSocket::accept_loop(gpointer, gpointer opaque) {
    auto* self = static_cast<RendezvousSocket*>(opaque);
    while (!g_cancellable_is_cancelled(self->cancellable_.get())) {
        GErrorPtr error;
        GSocket* connection = g_socket_accept(self->socket_.get(), self->cancellable_.get(), out(error));
        if (!connection) {
            if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
            continue;
        }
        g_thread_pool_push(self->connection_pool_, connection, nullptr);
    }
}

void RendezvousSocket::read_connection(gpointer data, gpointer opaque) {
    auto* self = static_cast<RendezvousSocket*>(opaque);
    auto connection = GObjectPtr<GSocket>::adopt(static_cast<GSocket*>(data));
    if (!peer_is_same_user(connection.get())) return;
    g_socket_set_timeout(connection.get(), peer_timeout_seconds);

    std::string message;
    char buffer[16384];
    while (true) {
        GErrorPtr error;
        const gssize got =
            g_socket_receive(connection.get(), buffer, sizeof buffer, self->cancellable_.get(), out(error));
        if (got < 0) return;  // timed out, reset or cancelled: not a hand-over
        // The peer's close marks the end of the message; a peer that sends nothing yields an empty
        // string.
        if (got == 0) break;
        message.append(buffer, static_cast<std::size_t>(got));
        if (message.size() > single_instance::max_message_bytes) return;
    }
    g_socket_close(connection.get(), nullptr);
    // Runs on a reader thread, with up to eight calls at once, so the callback must cope with
    // concurrent calls.
    self->on_message_(std::move(message));
}

// Cancelling first wakes blocked accepts and receives. The accept pool ends before the connection
// pool because its thread pushes to that one. The waits cover a running on_message_, so the
// callback must not call stop() itself. A repeated call finds the pools and the path already
// cleared.
void RendezvousSocket::stop() {
    if (cancellable_) g_cancellable_cancel(cancellable_.get());
    if (accept_pool_) g_thread_pool_free(std::exchange(accept_pool_, nullptr), TRUE, TRUE);
    if (connection_pool_) g_thread_pool_free(std::exchange(connection_pool_, nullptr), TRUE, TRUE);
    if (socket_) g_socket_close(socket_.get(), nullptr);
    socket_.reset();
    // Remove the file only if it is still the one this process bound: a copy started after
    // ours may have replaced it.
    struct stat info;
    if (!path_.empty() && lstat(path_.c_str(), &info) == 0 && info.st_ino == inode_) unlink(path_.c_str());
    path_.clear();
}

RendezvousSocket::~RendezvousSocket() { stop(); }

}  // namespace dorvatak::gtk
