#pragma once

#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "platform/gtk/tray/dbus_menu.hpp"
#include "platform/gtk/tray/popup_menu.hpp"
#include "platform/gtk/tray/status_notifier_item.hpp"
#include "platform/gtk/tray/tray_appearance.hpp"
#include "platform/gtk/tray/xembed_status_icon.hpp"
#include "platform/tray.hpp"

namespace dorvatak::gtk {

// A status icon in the desktop's panel: a status notifier item with its menu over dbusmenu
// while a panel on the session bus shows such items, and an XEmbed status icon with the same
// menu and tooltip while none does (a bare X session with a system tray), so that the menu
// stays reachable. With neither, the icon exists only on the bus and the shell goes on.
class GtkTray final : public platform::Tray {
public:
    // `serial` tells this icon's objects on the bus apart from other icons' of the process.
    static Result<std::unique_ptr<GtkTray>> create(platform::TrayDescription description, unsigned serial,
                                                   MenuActivation on_activated);
    ~GtkTray() override;

    std::string_view id() const override { return appearance_.id; }
    void set_title(std::string_view title) override;
    void set_tooltip(std::string_view tooltip) override;
    void set_icon(const Icon& icon);
    void set_menu(std::vector<platform::MenuItemDescription> items);
    void set_visible(bool visible);

private:
    GtkTray(platform::TrayDescription description, MenuActivation on_activated);
    void show_fallback(bool active);

    TrayAppearance appearance_;
    PopupMenu popup_;
    XembedStatusIcon fallback_;
    GObjectPtr<GDBusConnection> bus_;
    std::unique_ptr<DbusMenu> dbus_menu_;
    std::unique_ptr<StatusNotifierItem> item_;
};

}  // namespace dorvatak::gtk
