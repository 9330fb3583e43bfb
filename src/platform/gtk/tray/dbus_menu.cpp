#include "platform/gtk/tray/dbus_menu.hpp"

#include <libdbusmenu-glib/menuitem.h>

#include <optional>

namespace dorvatak::gtk {

struct DbusMenu::Item {
    DbusMenu* menu;
    std::string id;
    GObjectPtr<DbusmenuMenuitem> node;
    std::optional<SignalConnection> activated;
};

DbusMenu::DbusMenu(std::string object_path, MenuActivation on_activated)
    : object_path_(std::move(object_path)),
      on_activated_(std::move(on_activated)),
      server_(GObjectPtr<DbusmenuServer>::adopt(dbusmenu_server_new(object_path_.c_str()))) {
    set_items({});
}

DbusMenu::~DbusMenu() {
    // The server unexports its object when it goes; the items' handlers go before it.
    items_.clear();
}

void DbusMenu::set_items(const std::vector<platform::MenuItemDescription>& items) {
    auto root = GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
    dbusmenu_menuitem_set_root(root.get(), TRUE);
    std::vector<std::unique_ptr<Item>> built;
    for (const auto& description : items) {
        auto item = std::make_unique<Item>();
        item->menu = this;
        item->id = description.id;
        item->node = GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
        DbusmenuMenuitem* node = item->node.get();
        dbusmenu_menuitem_property_set(node, DBUSMENU_MENUITEM_PROP_LABEL,
                                       literal_menu_label(description.text).c_str());
        dbusmenu_menuitem_property_set_bool(node, DBUSMENU_MENUITEM_PROP_ENABLED, description.enabled);
        dbusmenu_menuitem_property_set_bool(node, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
        item->activated.emplace(node, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, &DbusMenu::on_item_activated,
                                           item.get());
        dbusmenu_menuitem_child_append(root.get(), node);
        built.push_back(std::move(item));
    }
    dbusmenu_server_set_root(server_.get(), root.get());
    items_ = std::move(built);
}

void DbusMenu::on_item_activated(DbusmenuMenuitem*, guint, gpointer data) {
    const auto* item = static_cast<const Item*>(data);
    // The activation is handed on after libdbusmenu has finished with the item, since what
    // it leads to may replace this menu or remove it altogether.
    if (!item->menu->on_activated_) return;
    invoke_on_main_loop([handler = item->menu->on_activated_, id = item->id] { handler(id); });
}

}  // namespace dorvatak::gtk
