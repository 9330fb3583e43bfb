#pragma once

#include <gio/gio.h>

#include <functional>
#include <vector>

#include "desktop/presence.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// Tells when the screen locks and unlocks, from the screen savers of the session bus: the
// freedesktop one (KDE, Xfce, LXQt, ...) and GNOME's, each of which says ActiveChanged; a
// desktop may run both, and the core tells the page only of a change. Each is asked once at
// start whether it is active. A session without either reports nothing.
class ScreenSaverWatch {
public:
    using Report = std::function<void(desktop::PresenceFact)>;

    ScreenSaverWatch(GDBusConnection* bus, Report report);
    ~ScreenSaverWatch();
    ScreenSaverWatch(const ScreenSaverWatch&) = delete;
    ScreenSaverWatch& operator=(const ScreenSaverWatch&) = delete;

private:
    static void on_active_changed(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                                  const char* member, GVariant* parameters, gpointer self);
    static void on_active_read(GObject* bus, GAsyncResult* result, gpointer self);
    void tell(gboolean active) const;

    GObjectPtr<GDBusConnection> bus_;
    Report report_;
    GObjectPtr<GCancellable> reads_;
    std::vector<guint> subscriptions_;
};

}  // namespace dorvatak::gtk
