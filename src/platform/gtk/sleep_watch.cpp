#include "platform/gtk/sleep_watch.hpp"

namespace dorvatak::gtk {

SleepWatch::SleepWatch(Report report)
    : report_(std::move(report)), connecting_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    g_bus_get(G_BUS_TYPE_SYSTEM, connecting_.get(), &SleepWatch::on_bus, this);
}

SleepWatch::~SleepWatch() {
    // A connection still under way then ends as cancelled, without reaching this object.
    g_cancellable_cancel(connecting_.get());
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void SleepWatch::on_bus(GObject*, GAsyncResult* result, gpointer self) {
    // No system bus is an ordinary state of a machine (a container, a bare session), not an
    // error worth a line.
    auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, nullptr));
    if (!bus) return;
    // The shared connection would otherwise end the shell with it when the system bus
    // restarts; without it the shell only stops hearing of sleep.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    auto* watch = static_cast<SleepWatch*>(self);
    watch->bus_ = std::move(bus);
    watch->subscription_ = g_dbus_connection_signal_subscribe(
        watch->bus_.get(), "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &SleepWatch::on_prepare_for_sleep, watch,
        nullptr);
}

void SleepWatch::on_prepare_for_sleep(GDBusConnection*, const char*, const char*, const char*, const char*,
                                      GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean before = FALSE;
    g_variant_get(parameters, "(b)", &before);
    static_cast<SleepWatch*>(self)->report_(before ? desktop::PresenceFact::sleep_coming : desktop::PresenceFact::woke);
}

}  // namespace dorvatak::gtk
