#include "core/single_instance/rendezvous_location.hpp"

namespace dorvatak::single_instance {

std::optional<PrivateRendezvous> private_rendezvous(const std::optional<std::string>& runtime_directory,
                                                    std::string_view bundle_identifier) {
    if (!runtime_directory || runtime_directory->empty() || runtime_directory->front() != '/') return std::nullopt;
    std::string base = *runtime_directory;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    PrivateRendezvous place;
    place.directory = base + "/" + std::string(bundle_identifier);
    place.socket_path = place.directory + "/si.sock";
    return place;
}

}  // namespace dorvatak::single_instance
