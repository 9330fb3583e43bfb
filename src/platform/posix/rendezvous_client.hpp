#pragma once

#include <string>
#include <string_view>

#include "desktop/hand_over.hpp"

namespace dorvatak::posix {

// The second copy's side of the rendezvous, on plain POSIX sockets: the front program runs
// it before any toolkit is loaded, and the full shell runs the same code. Only peers of the
// same user count: a client talks only to a socket file, and a server, of its own user.

// Makes `path` a directory of this user's that nobody else can enter, or finds it so.
bool make_private_directory(const std::string& path);

// Sends `message` to the copy listening at `path` and waits for its answer: delivered only
// once the running copy says it acted on the launch (or, from a copy too old to answer, once
// it has read the message to the end).
desktop::HandOverOutcome hand_over(const std::string& path, std::string_view message);

}  // namespace dorvatak::posix
