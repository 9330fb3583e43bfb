#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/desktop_facts.hpp"
#include "desktop/tray.hpp"
#include "platform/gtk/tray/dbus_menu.hpp"
#include "platform/gtk/tray/popup_menu.hpp"
#include "platform/gtk/tray/status_notifier_item.hpp"
#include "platform/gtk/tray/tray_appearance.hpp"
#include "platform/gtk/tray/xembed_status_icon.hpp"
#include "result.hpp"

namespace dorvatak::gtk {

// A status icon in the desktop's panel: a status notifier item with its menu over dbusmenu
// while a panel on the session bus shows such items, and an XEmbed status icon with the same
// menu and tooltip while none does (an X session with a plain system tray), so that the
// menu stays reachable. With neither, the icon exists only on the bus and the shell goes on.
class GtkTray final : public desktop::Tray {
public:
    // The description's items become the menu; a choice reports the item's identifier from
    // the loop's next turn. `serial` tells this icon's objects on the bus apart from other
    // icons' of the process.
    // `host_changed` hears when what shows the icon changes (see host()).
    static Result<std::unique_ptr<GtkTray>> create(desktop::TrayDescription description, unsigned serial,
                                                   std::function<void(std::string_view item_id)> on_activated,
                                                   std::function<void()> host_changed = {});
    ~GtkTray() override;

    std::string_view id() const override { return appearance_.id; }
    void set_title(std::string_view title) override;
    void set_tooltip(std::string_view tooltip) override;
    void set_icon(const Icon& icon) override;
    void set_menu(std::vector<desktop::MenuItemDescription> menu, desktop::MenuChoice chosen) override;
    void set_visible(bool visible) override;
    void set_menu_on_left_click(bool on) override;
    bool shown_by_desktop() const override;
    // The application's badge drawn onto the icon (see with_badge); it stays over an icon
    // the page sets later.
    void set_badge(const std::optional<std::string>& drawn);
    // What shows the icon in a panel now, visible or not: a status notifier host, else an
    // XEmbed system tray, else nothing.
    desktop::StatusIconHost host() const;

private:
    explicit GtkTray(desktop::TrayDescription& description);
    void show_menu(StatusNotifierItem::MenuButton button);
    // The XEmbed icon shows while no panel shows the item (and not before the bus has told).
    void refresh_fallback();
    void report_host();

    TrayAppearance appearance_;
    std::vector<desktop::MenuItemDescription> page_menu_;  // the page's menu, as last given
    PopupMenu popup_;
    XembedStatusIcon fallback_;
    GObjectPtr<GDBusConnection> bus_;
    std::unique_ptr<DbusMenu> dbus_menu_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::function<void()> host_changed_;
    desktop::StatusIconHost reported_host_ = desktop::StatusIconHost::none;
};

}  // namespace dorvatak::gtk
