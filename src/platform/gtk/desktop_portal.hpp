#pragma once

#include <gio/gio.h>

#include <string>
#include <string_view>

namespace dorvatak::gtk {

// The XDG desktop portal as every portal call of the shell reaches it.
inline constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
inline constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
inline constexpr const char* portal_request_interface = "org.freedesktop.portal.Request";

// The object path of the Request that a call made on `bus` with `handle_token` gets: the
// portal answers there with a Response signal, to which a caller subscribes before the call.
std::string portal_request_path(GDBusConnection* bus, std::string_view handle_token);

}  // namespace dorvatak::gtk
