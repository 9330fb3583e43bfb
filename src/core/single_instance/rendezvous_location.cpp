/*
 * Picks the socket path through which copies of the program find each other. The private path is
 * worked out first and used only if the caller's callback accepts its directory; otherwise the
 * /tmp path is returned. The callback is the one step here that is more than string work.
 */
#include "single_instance/rendezvous_location.hpp"

namespace dorvatak::single_instance {

std::optional<PrivateRendezvous> private_rendezvous(const std::optional<std::string>& runtime_directory,
                                                    std::string_view bundle_identifier) {
    if (!runtime_directory || runtime_directory->empty() || runtime_directory->front() != '/') return std::nullopt;
    // Trailing slashes go, so "/run/user/1000//" and "/run/user/1000" give the same path. A bare
    // "/" becomes empty, or the join below would start with "//".
    std::string base = *runtime_directory;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    PrivateRendezvous place;
    place.directory = base + "/" + std::string(bundle_identifier);
    place.socket_path = place.directory + "/si.sock";
    return place;
}

std::string shared_rendezvous_path(std::string_view bundle_identifier) {
    std::string path = "/tmp/";
    // Dots and dashes both become underscores, so "a.b" and "a-b" share one path.
    for (char c : bundle_identifier) path += (c == '.' || c == '-') ? '_' : c;
    path += "_si.sock";
    return path;
}

std::string rendezvous_socket_path(const std::optional<std::string>& runtime_directory,
                                   std::string_view bundle_identifier,
                                   const std::function<bool(const std::string&)>& make_private_directory) {
    if (auto place = private_rendezvous(runtime_directory, bundle_identifier)) {
        if (make_private_directory(place->directory)) return place->socket_path;
    }
    return shared_rendezvous_path(bundle_identifier);
}

}  // namespace dorvatak::single_instance
