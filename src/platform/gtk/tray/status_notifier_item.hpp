#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/tray/tray_appearance.hpp"
#include "result.hpp"

namespace dorvatak::gtk {

// A status icon as an org.kde.StatusNotifierItem object on the session bus, the protocol
// of the panels of KDE, GNOME (with the AppIndicator extension), XFCE, Cinnamon and
// waybar. It registers with the org.kde.StatusNotifierWatcher whenever one is on the bus,
// again after the watcher restarts, and tells its owner whether a panel shows it, so that
// the owner can fall back to another kind of icon while none does.
class StatusNotifierItem {
public:
    enum class Change { title, icon, tooltip, status, menu_on_left_click };
    enum class MenuButton { left, right };

    struct Callbacks {
        // The panel asks the item to show its menu itself, after a press of that button.
        std::function<void(MenuButton button)> menu_requested;
        // Whether a panel shows the item: told once the bus has answered, then at every change.
        std::function<void(bool shown)> shown_changed;
    };

    // Exports the item at `object_path`, its menu being served at `menu_path`. Fails when the
    // object cannot be exported (the text says why).
    static Result<std::unique_ptr<StatusNotifierItem>> create(GDBusConnection* bus, std::string object_path,
                                                              std::string menu_path, const TrayAppearance& appearance,
                                                              Callbacks callbacks);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Tells the panels that part of the appearance changed.
    void changed(Change change);
    // Whether a panel shows the item; nothing until the bus has told.
    std::optional<bool> shown() const { return shown_; }

private:
    StatusNotifierItem(GDBusConnection* bus, std::string object_path, std::string menu_path,
                       const TrayAppearance& appearance, Callbacks callbacks);

    static GVariant* property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                              gpointer self);
    static void method(GDBusConnection*, const char*, const char*, const char*, const char* name, GVariant*,
                       GDBusMethodInvocation* invocation, gpointer self);
    static void watcher_appeared(GDBusConnection*, const char*, const char* owner, gpointer self);
    static void watcher_vanished(GDBusConnection*, const char*, gpointer self);
    static void watcher_signal(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                               gpointer self);
    static void registered(GObject* source, GAsyncResult* result, gpointer self);
    static void host_answered(GObject* source, GAsyncResult* result, gpointer self);

    GVariant* value_of(std::string_view name) const;
    void register_with_watcher();
    void ask_for_host();
    void set_shown(bool shown);
    void emit(const char* signal, GVariant* parameters);
    void emit_properties_changed(std::initializer_list<const char*> names);

    GObjectPtr<GDBusConnection> bus_;
    std::string object_path_;
    std::string menu_path_;
    const TrayAppearance& appearance_;
    Callbacks callbacks_;
    GObjectPtr<GCancellable> cancellable_;
    guint registration_ = 0;
    guint watch_ = 0;
    guint watcher_signals_ = 0;
    std::string watcher_owner_;
    bool registered_ = false;
    std::optional<bool> shown_;
};

}  // namespace dorvatak::gtk
