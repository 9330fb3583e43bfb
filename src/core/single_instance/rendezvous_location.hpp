#pragma once

#include <functional>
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

// The fixed path in /tmp, for a session without a runtime directory:
// "com.dorvatak.app" → "/tmp/com_dorvatak_app_si.sock".
std::string shared_rendezvous_path(std::string_view bundle_identifier);

// The socket the copies of this user's session use: the private rendezvous when the
// session has a runtime directory and `make_private_directory` makes (or finds) the
// directory in it, else the shared path. The running copy and every second copy, the front
// program's included, must come to the same answer.
std::string rendezvous_socket_path(const std::optional<std::string>& runtime_directory,
                                   std::string_view bundle_identifier,
                                   const std::function<bool(const std::string&)>& make_private_directory);

}  // namespace dorvatak::single_instance
