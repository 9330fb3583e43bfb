#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/tray/menu_model.hpp"

namespace dorvatak::gtk {

// A tray menu as a GTK menu of the shell's own, for the XEmbed status icon and for panels
// that ask the item to show its menu itself. Activations are handed on as DbusMenu's are.
class PopupMenu {
public:
    explicit PopupMenu(MenuActivation on_activated);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    void set_items(const std::vector<platform::MenuItemDescription>& items);
    // Opens the menu under the pointer; nothing when it has no items.
    void popup();

private:
    struct Item;
    static void on_activate(GtkMenuItem*, gpointer item);

    MenuActivation on_activated_;
    GtkWidget* menu_ = nullptr;  // a reference of our own, sunk
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace dorvatak::gtk
