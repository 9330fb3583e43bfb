/*
 * Publishes a tray menu over D-Bus through libdbusmenu, as a tree of menu items built from the
 * menu model. set_menu() builds the tree at once, while later changes of the model go through
 * schedule_rebuild() to an idle callback. Either way rebuild() makes a whole new tree with
 * append_items() and gives it to the server, so no published item is updated in place. An
 * activation from the desktop runs the MenuItemBinding attached to that item.
 */
#include "platform/gtk/tray/dbus_menu.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>

#include "platform/gtk/global_shortcut.hpp"
#include "platform/gtk/menu_item_binding.hpp"
#include "platform/gtk/pixbuf.hpp"

namespace dorvatak::gtk {

namespace {

using resources::MenuItem;
using resources::MenuItemKind;

void on_item_activated(DbusmenuMenuitem*, guint, gpointer binding) {
    static_cast<const MenuItemBinding*>(binding)->activate();
}

// The image as PNG bytes, the form dbusmenu carries icons in.
GVariant* png_icon(const resources::RgbaImage& image) {
    const auto pixbuf = pixbuf_from_rgba(image.rgba, image.width, image.height);
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!pixbuf || !gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr)) return nullptr;
    // The variant takes the buffer over without copying it and releases it with g_free.
    return g_variant_new_from_data(G_VARIANT_TYPE("ay"), buffer, size, TRUE, g_free, buffer);
}

// [["Control", "Alt", "p"]]: the modifiers by dbusmenu's names, then the key's symbol.
GVariant* shortcut_of(const resources::Accelerator& accelerator) {
    const auto symbol = key_symbol_name(accelerator.key);
    // Leaving before the builders are set up means there is nothing to clear; the caller then
    // sends the item without a shortcut.
    if (!symbol) return nullptr;
    GVariantBuilder keys;
    g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
    if (accelerator.control) g_variant_builder_add(&keys, "s", "Control");
    if (accelerator.alt) g_variant_builder_add(&keys, "s", "Alt");
    if (accelerator.shift) g_variant_builder_add(&keys, "s", "Shift");
    if (accelerator.super) g_variant_builder_add(&keys, "s", "Super");
    const std::string key(*symbol);
    g_variant_builder_add(&keys, "s", key.c_str());
    GVariantBuilder combinations;
    g_variant_builder_init(&combinations, G_VARIANT_TYPE("aas"));
    g_variant_builder_add_value(&combinations, g_variant_builder_end(&keys));
    return g_variant_builder_end(&combinations);
}

}  // namespace

// Members are initialised in declaration order, so object_path_ has to be declared before server_,
// which reads it; the parameter has been moved from by then.
DbusMenu::DbusMenu(std::string object_path)
    : object_path_(std::move(object_path)),
      server_(GObjectPtr<DbusmenuServer>::adopt(dbusmenu_server_new(object_path_.c_str()))) {
    rebuild();
}

DbusMenu::~DbusMenu() = default;

void DbusMenu::set_menu(TrayMenu menu) {
    menu_ = std::move(menu);
    // A menu without a model gets an empty subscription in place of the previous one, and
    // rebuild() then publishes a root without children.
    subscription_ = menu_.model ? menu_.model->observe([this] { schedule_rebuild(); }) : resources::MenuSubscription();
    rebuild();
}

void DbusMenu::schedule_rebuild() {
    // Several changes in one turn of the loop (a page filling a menu) make one new layout.
    if (rebuild_source_) return;
    rebuild_source_.reset(g_idle_add(
        [](gpointer self) -> gboolean {
            auto* menu = static_cast<DbusMenu*>(self);
            // Cleared before the rebuild, so a change that arrives during it can schedule another
            // pass; if it stayed set, schedule_rebuild() would return early from then on.
            menu->rebuild_source_.ended();
            menu->rebuild();
            return G_SOURCE_REMOVE;
        },
        this));
}

void DbusMenu::rebuild() {
    auto root = GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
    dbusmenu_menuitem_set_root(root.get(), TRUE);
    if (menu_.model) append_items(root.get(), *menu_.model);
    // Done last, so the server gets a finished tree. It keeps a reference of its own, and the
    // local one ends with this scope.
    dbusmenu_server_set_root(server_.get(), root.get());
}

void DbusMenu::append_items(DbusmenuMenuitem* parent, const resources::MenuNode& node) {
    // The layout is a tree: a submenu listed twice is sent twice. The model keeps a menu within
    // max_menu_entries entries and max_menu_depth levels, which bounds the layout and the
    // depth of this recursion.
    for (const auto& item : node.items()) {
        auto child = GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
        DbusmenuMenuitem* mi = child.get();
        if (item->predefined() == resources::PredefinedItem::separator) {
            dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
            dbusmenu_menuitem_child_append(parent, mi);
            continue;
        }
        dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_LABEL, literal_menu_label(item->text()).c_str());
        dbusmenu_menuitem_property_set_bool(mi, DBUSMENU_MENUITEM_PROP_ENABLED, item->enabled());
        dbusmenu_menuitem_property_set_bool(mi, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
        if (item->kind() == MenuItemKind::check) {
            dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE, DBUSMENU_MENUITEM_TOGGLE_CHECK);
            dbusmenu_menuitem_property_set_int(
                mi, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                item->checked() ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
        }
        if (item->kind() == MenuItemKind::icon && item->icon()) {
            // An icon that cannot be encoded is left off, and the item keeps its label.
            if (GVariant* icon = png_icon(*item->icon())) {
                dbusmenu_menuitem_property_set_variant(mi, DBUSMENU_MENUITEM_PROP_ICON_DATA, icon);
            }
        }
        if (const auto& accelerator = item->accelerator()) {
            if (GVariant* shortcut = shortcut_of(*accelerator)) {
                dbusmenu_menuitem_property_set_variant(mi, DBUSMENU_MENUITEM_PROP_SHORTCUT, shortcut);
            }
        }
        if (item->kind() == MenuItemKind::submenu) {
            dbusmenu_menuitem_property_set(mi, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                           DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
            // The recursion runs before mi joins its parent, so the tree fills from the leaves up:
            // for File > Recent > A, A is appended to Recent first, then Recent to File.
            append_items(mi, *item);
        } else {
            // The binding belongs to the signal handler: GObject calls free_menu_item_binding on
            // it when the handler goes, as when a rebuild lets the old tree be destroyed. Submenus
            // get no handler, since they only open.
            g_signal_connect_data(mi, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated),
                                  new MenuItemBinding{item, menu_.activated, alive_.watcher()}, free_menu_item_binding,
                                  GConnectFlags(0));
        }
        dbusmenu_menuitem_child_append(parent, mi);
    }
}

}  // namespace dorvatak::gtk
