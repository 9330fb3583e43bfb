#include "platform/gtk/badge_display.hpp"

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

void GtkBadgeDisplay::show_badge(const desktop::BadgeLook& look) {
    drawn_ = look.drawn;
    if (draw_) draw_(drawn_);
    if (desktop_entry_.empty()) return;
    // Docks keep what an Update set until another changes it, so the count goes with
    // count-visible false; the download progress shares the entry and stays as it was.
    GErrorPtr error;
    const auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out(error)));
    if (!bus) return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(look.launcher_count.value_or(0)));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(look.launcher_count.has_value()));
    const std::string app_uri = "application://" + desktop_entry_ + ".desktop";
    g_dbus_connection_emit_signal(bus.get(), nullptr, "/com/dorvatak/app/launcher", "com.canonical.Unity.LauncherEntry",
                                  "Update", g_variant_new("(sa{sv})", app_uri.c_str(), &properties), nullptr);
    // At exit the loop does not turn again: the signal leaves before the process does.
    g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
}

}  // namespace dorvatak::gtk
