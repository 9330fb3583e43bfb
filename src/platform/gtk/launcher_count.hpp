#pragma once

#include <gio/gio.h>

#include <array>
#include <functional>
#include <optional>

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// Whether something on this desktop shows a count on the application's launcher, as far as
// the session bus can tell. The docks and task managers that read the launcher's count own
// no name of their own on many desktops (an extension of GNOME Shell reads it inside the
// shell), so only a name that is known to belong to a reader of it says yes; without one the
// desktop cannot tell. Without a session bus nothing could hear the count at all.
class LauncherCountWatch {
public:
    // `changed` runs on the main loop whenever the answer changes.
    explicit LauncherCountWatch(std::function<void()> changed);
    ~LauncherCountWatch();
    LauncherCountWatch(const LauncherCountWatch&) = delete;
    LauncherCountWatch& operator=(const LauncherCountWatch&) = delete;

    // true: a known reader runs; false: no session bus; nothing: the desktop cannot tell.
    std::optional<bool> shows_count() const;

    // The bus names of programs that show the launcher's count: Unity, KDE Plasma's shell
    // (its task manager), and Plank.
    static constexpr std::array<const char*, 3> reader_names{"com.canonical.Unity", "org.kde.plasmashell",
                                                             "net.launchpad.plank"};

private:
    struct Watch {
        LauncherCountWatch* owner = nullptr;
        guint id = 0;
        bool owned = false;
    };
    static void on_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data);
    static void on_vanished(GDBusConnection*, const gchar*, gpointer data);
    void set_owned(Watch& watch, bool owned);

    std::function<void()> changed_;
    GObjectPtr<GDBusConnection> bus_;
    std::array<Watch, reader_names.size()> watches_;
};

}  // namespace dorvatak::gtk
