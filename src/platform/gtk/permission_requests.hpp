#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "desktop/backend.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// Hands the engine's permission requests of a web view for capture devices, the location and
// the clipboard to the core, which answers them. Notification permission is the
// notifications' own; any other kind of request is left to the engine, which denies it.
class PermissionRequests {
public:
    PermissionRequests(WebKitWebView* view, desktop::Application& app, desktop::ShellEvents& events);

private:
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);

    desktop::Application& app_;
    desktop::ShellEvents& events_;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
