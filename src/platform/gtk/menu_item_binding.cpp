/*
 * Posts a menu choice to the main loop with its own copies of the pointers, so the binding may be
 * freed before the choice is reported.
 */
#include "platform/gtk/menu_item_binding.hpp"

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

void MenuItemBinding::activate() const {
    if (!activated) return;
    invoke_on_main_loop([item = item, activated = activated, alive = alive] {
        if (alive.expired()) return;
        if (auto chosen = item.lock()) (*activated)(chosen);
    });
}

void free_menu_item_binding(gpointer binding, GClosure*) { delete static_cast<MenuItemBinding*>(binding); }

}  // namespace dorvatak::gtk
