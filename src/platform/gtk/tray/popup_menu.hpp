#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/tray/menu_model.hpp"

namespace dorvatak::gtk {

// A status icon's menu as a GTK menu of the shell's own, for the XEmbed status icon and for
// panels that ask the item to show its menu itself. It is built from the model each time it
// opens, so it always shows the model as it stands.
class PopupMenu {
public:
    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    void set_menu(TrayMenu menu) { menu_ = std::move(menu); }
    // Opens the menu under the pointer; nothing when it has no items.
    void popup();

private:
    TrayMenu menu_;
    GObjectPtr<GtkWidget> widget_;  // a reference of our own, sunk
    Liveness alive_;
};

}  // namespace dorvatak::gtk
