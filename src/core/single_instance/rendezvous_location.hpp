#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dorvatak::single_instance {

// Where a user's copies of the program meet: a socket inside a directory of the user's
// runtime directory that only the user can enter. A fixed name in the world-writable /tmp
// can be taken first by anyone, and is shared by every user of the machine.
struct PrivateRendezvous {
    std::string directory;    // to be made (mode 0700) before the socket is used
    std::string socket_path;  // inside `directory`
};

// Nothing when the session names no runtime directory, or a relative one, which the XDG
// base directory rules say to ignore; the caller then falls back to the /tmp path.
std::optional<PrivateRendezvous> private_rendezvous(const std::optional<std::string>& runtime_directory,
                                                    std::string_view bundle_identifier);

}  // namespace dorvatak::single_instance
