#include "platform/gtk/launcher_count.hpp"

#include <algorithm>
#include <utility>

namespace dorvatak::gtk {

namespace {

constexpr int name_query_timeout_ms = 1000;

// Asked once as the watch starts, so that the first answer is already right: the bus tells
// a watch of its names only on a later turn of the loop.
bool has_owner(GDBusConnection* bus, const char* name) {
    GVariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, name_query_timeout_ms,
                                                  nullptr, nullptr));
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned != FALSE;
}

}  // namespace

LauncherCountWatch::LauncherCountWatch(std::function<void()> changed)
    : changed_(std::move(changed)),
      bus_(GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))) {
    if (!bus_) return;
    for (std::size_t i = 0; i < reader_names.size(); ++i) {
        Watch& watch = watches_[i];
        watch.owner = this;
        watch.owned = has_owner(bus_.get(), reader_names[i]);
        // The watch lives in watches_, which outlives every callback: the watches are
        // removed first thing as this object goes.
        watch.id = g_bus_watch_name_on_connection(bus_.get(), reader_names[i], G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                  &LauncherCountWatch::on_appeared, &LauncherCountWatch::on_vanished,
                                                  &watch, nullptr);
    }
}

LauncherCountWatch::~LauncherCountWatch() {
    for (const Watch& watch : watches_) {
        if (watch.id) g_bus_unwatch_name(watch.id);
    }
}

std::optional<bool> LauncherCountWatch::shows_count() const {
    if (!bus_) return false;
    if (std::ranges::any_of(watches_, [](const Watch& watch) { return watch.owned; })) return true;
    return std::nullopt;
}

void LauncherCountWatch::on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    auto& watch = *static_cast<Watch*>(data);
    watch.owner->set_owned(watch, true);
}

void LauncherCountWatch::on_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto& watch = *static_cast<Watch*>(data);
    watch.owner->set_owned(watch, false);
}

void LauncherCountWatch::set_owned(Watch& watch, bool owned) {
    const auto before = shows_count();
    watch.owned = owned;
    if (shows_count() != before && changed_) changed_();
}

}  // namespace dorvatak::gtk
