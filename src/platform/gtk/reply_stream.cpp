#include "platform/gtk/reply_stream.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dorvatak::gtk {

namespace {

// A reader that takes nothing for this long is taken to be gone.
constexpr int stalled_reader_seconds = 10;
// Parts small enough to stay in the cache between the encoder and the socket.
constexpr std::size_t part_bytes = 64 * 1024;

struct StreamTask {
    int fd;
    ReplyValue value;
};

bool send_all(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        // MSG_NOSIGNAL: a reader that went away is an error here, not SIGPIPE for the shell.
        const ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ReplyStreams::ReplyStreams() {
    // Two writers: a second large reply need not wait for the first one's reader.
    writers_ = g_thread_pool_new(&ReplyStreams::write_stream, nullptr, 2, FALSE, nullptr);
}

ReplyStreams::~ReplyStreams() {
    if (writers_) g_thread_pool_free(writers_, FALSE, TRUE);
}

int ReplyStreams::start(ReplyValue value) {
    if (!writers_) return -1;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    // A larger socket buffer lets the writer run ahead of the reader by several parts.
    const int buffer = 1024 * 1024;
    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    const timeval stall{stalled_reader_seconds, 0};
    setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
    shutdown(ends[0], SHUT_RD);
    shutdown(ends[1], SHUT_WR);
    auto task = std::make_unique<StreamTask>(StreamTask{ends[0], std::move(value)});
    if (!g_thread_pool_push(writers_, task.get(), nullptr)) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    static_cast<void>(task.release());  // the writer owns it now
    return ends[1];
}

void ReplyStreams::write_stream(gpointer opaque, gpointer) {
    std::unique_ptr<StreamTask> task(static_cast<StreamTask*>(opaque));
    if (const auto* text = std::get_if<std::string>(&task->value.value)) {
        send_all(task->fd, text->data(), text->size());
    } else if (const auto* parts = std::get_if<TextParts>(&task->value.value)) {
        const std::size_t part_size = std::max<std::size_t>(1, part_bytes / parts->unit) * parts->unit;
        std::vector<char> buffer(part_size);
        for (std::size_t offset = 0; offset < parts->length; offset += part_size) {
            const std::size_t size = std::min(part_size, parts->length - offset);
            parts->write_part(offset, std::span<char>(buffer.data(), size));
            if (!send_all(task->fd, buffer.data(), size)) break;
        }
    }
    // The reader knows the length; a stream that ends early is a failed reply there.
    close(task->fd);
}

}  // namespace dorvatak::gtk
