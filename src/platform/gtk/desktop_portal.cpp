#include "platform/gtk/desktop_portal.hpp"

namespace dorvatak::gtk {

std::string portal_request_path(GDBusConnection* bus, std::string_view handle_token) {
    // The caller's unique name without its leading colon, dots turned into underscores.
    std::string sender = g_dbus_connection_get_unique_name(bus);
    sender.erase(0, 1);
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return std::string(portal_path) + "/request/" + sender + "/" + std::string(handle_token);
}

}  // namespace dorvatak::gtk
