#pragma once

#include <glib-object.h>

#include <memory>

#include "desktop/menus.hpp"
#include "resources/menu.hpp"

namespace dorvatak::gtk {

// What the activation handler of a rendered menu item needs, in the window's menus and in
// the status icon's D-Bus menu alike: the item, what choosing it does, and whether the menu
// it was rendered into is still there. Handed to a signal connection, which frees it.
struct MenuItemBinding {
    std::weak_ptr<resources::MenuItem> item;
    std::shared_ptr<const desktop::MenuPresenter::Activated> activated;
    std::weak_ptr<const bool> alive;

    // Tells the core of the choice from a clean loop turn: a GTK menu is still busy closing
    // when its item fires, and what the choice leads to (quit, navigate, rebuild this very
    // menu, remove the icon) must not pull the widgets out from under the toolkit.
    void activate() const;
};

// The GClosureNotify of a connection whose data is a MenuItemBinding.
void free_menu_item_binding(gpointer binding, GClosure*);

}  // namespace dorvatak::gtk
