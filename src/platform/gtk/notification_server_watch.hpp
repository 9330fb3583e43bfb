#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>

#include "desktop/desktop_facts.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// Who answers org.freedesktop.Notifications on the session bus, and what it says of itself
// (GetServerInformation, GetCapabilities). The desktop may start, stop or replace its
// server while the shell runs; each time what is known changes, `on_changed` runs.
class NotificationServerWatch {
public:
    explicit NotificationServerWatch(std::function<void()> on_changed);
    ~NotificationServerWatch();
    NotificationServerWatch(const NotificationServerWatch&) = delete;
    NotificationServerWatch& operator=(const NotificationServerWatch&) = delete;

    // Nothing while no server owns the name, or until the one that does has answered.
    const std::optional<desktop::NotificationServer>& server() const { return server_; }

private:
    static void appeared(GDBusConnection* bus, const char* name, const char* owner, gpointer self);
    static void vanished(GDBusConnection* bus, const char* name, gpointer self);
    static void information_answered(GObject* bus, GAsyncResult* result, gpointer self);
    static void capabilities_answered(GObject* bus, GAsyncResult* result, gpointer self);

    void ask(GDBusConnection* bus, const char* owner);
    void settle(std::optional<desktop::NotificationServer> server);

    std::function<void()> on_changed_;
    guint watch_ = 0;
    // Cancelled when the owner changes, so that an old server's late answer is not taken
    // for the new one's.
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> bus_;
    std::string owner_;
    desktop::NotificationServer asked_;
    std::optional<desktop::NotificationServer> server_;
};

}  // namespace dorvatak::gtk
