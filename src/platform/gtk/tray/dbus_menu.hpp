#pragma once

#include <libdbusmenu-glib/server.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/tray/menu_model.hpp"

namespace dorvatak::gtk {

// A menu served over com.canonical.dbusmenu at an object path of the session bus, which is
// how a status notifier host shows an item's menu. libdbusmenu-glib speaks the protocol.
// The activation handler is called from the event loop after the click was handled, and
// may outlive the menu: it must not refer to the menu's owner.
class DbusMenu {
public:
    DbusMenu(std::string object_path, MenuActivation on_activated);
    ~DbusMenu();
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    const std::string& object_path() const { return object_path_; }
    // Replaces every item; the host hears of the new layout.
    void set_items(const std::vector<platform::MenuItemDescription>& items);

private:
    struct Item;
    static void on_item_activated(DbusmenuMenuitem*, guint timestamp, gpointer item);

    std::string object_path_;
    MenuActivation on_activated_;
    GObjectPtr<DbusmenuServer> server_;
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace dorvatak::gtk
