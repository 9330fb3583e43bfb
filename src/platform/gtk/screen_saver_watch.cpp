#include "platform/gtk/screen_saver_watch.hpp"

namespace dorvatak::gtk {

namespace {

struct ScreenSaver {
    const char* name;  // the bus name, which is also the interface
    const char* path;
};

constexpr ScreenSaver screen_savers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
};

}  // namespace

ScreenSaverWatch::ScreenSaverWatch(GDBusConnection* bus, Report report)
    : bus_(GObjectPtr<GDBusConnection>::retain(bus)),
      report_(std::move(report)),
      reads_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    for (const auto& saver : screen_savers) {
        // Any path: the freedesktop service is also known at /ScreenSaver.
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            bus_.get(), saver.name, saver.name, "ActiveChanged", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            &ScreenSaverWatch::on_active_changed, this, nullptr));
        // Not started for this question: a session without the service has no lock to tell of.
        g_dbus_connection_call(bus_.get(), saver.name, saver.path, saver.name, "GetActive", nullptr,
                               G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, reads_.get(),
                               &ScreenSaverWatch::on_active_read, this);
    }
}

ScreenSaverWatch::~ScreenSaverWatch() {
    // A read still under way then ends as cancelled, without reaching this object.
    g_cancellable_cancel(reads_.get());
    for (const guint subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
}

void ScreenSaverWatch::on_active_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                         GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    static_cast<ScreenSaverWatch*>(self)->tell(active);
}

void ScreenSaverWatch::on_active_read(GObject* bus, GAsyncResult* result, gpointer self) {
    // No service, an error of its own or the watch gone: nothing to tell, and nothing said.
    const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
    if (!reply) return;
    gboolean active = FALSE;
    g_variant_get(reply.get(), "(b)", &active);
    static_cast<ScreenSaverWatch*>(self)->tell(active);
}

void ScreenSaverWatch::tell(gboolean active) const {
    report_(active ? desktop::PresenceFact::screen_locked : desktop::PresenceFact::screen_unlocked);
}

}  // namespace dorvatak::gtk
