#pragma once

#include <glib.h>

#include "reply.hpp"

namespace dorvatak::gtk {

// Carries large text replies to the page's process over a socket pair: a writer thread
// produces the text into the socket while the page's process reads it out, so encoding, the
// copy across and the page's own copy overlap instead of following one another, and no
// buffer of the reply's size is made on this side.
class ReplyStreams {
public:
    ReplyStreams();
    // Waits for the writers still at work; each gives up once its reader has stopped reading
    // for a while, so this never waits long.
    ~ReplyStreams();
    ReplyStreams(const ReplyStreams&) = delete;
    ReplyStreams& operator=(const ReplyStreams&) = delete;

    // The reading end of a stream that a writer fills with the text of `value` and then
    // closes, or -1 when no stream could be set up. The caller owns the descriptor.
    int start(ReplyValue value);

private:
    static void write_stream(gpointer task, gpointer);
    GThreadPool* writers_ = nullptr;
};

}  // namespace dorvatak::gtk
