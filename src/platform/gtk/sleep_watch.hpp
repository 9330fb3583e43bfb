#pragma once

#include <gio/gio.h>

#include <functional>

#include "desktop/presence.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// Tells when the system is about to sleep and when it has woken, from logind's
// PrepareForSleep on the system bus (the bus DBUS_SYSTEM_BUS_ADDRESS names, else the usual
// socket). The bus is reached without waiting; a machine without a system bus or without
// logind reports nothing and says nothing.
class SleepWatch {
public:
    using Report = std::function<void(desktop::PresenceFact)>;

    explicit SleepWatch(Report report);
    ~SleepWatch();
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

private:
    static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
    static void on_prepare_for_sleep(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                                     const char* member, GVariant* parameters, gpointer self);

    Report report_;
    GObjectPtr<GCancellable> connecting_;
    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
};

}  // namespace dorvatak::gtk
