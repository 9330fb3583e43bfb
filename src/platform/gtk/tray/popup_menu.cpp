/*
 * Fills one long-lived GTK menu afresh from the model each time it opens, then pops it up at the
 * pointer.
 */
#include "platform/gtk/tray/popup_menu.hpp"

#include "platform/gtk/menu_presenter.hpp"

namespace dorvatak::gtk {

PopupMenu::PopupMenu() : widget_(GObjectPtr<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())))) {}

// Destroyed before the reference goes: a menu that is open lets go of the pointer.
PopupMenu::~PopupMenu() { gtk_widget_destroy(widget_.get()); }

void PopupMenu::popup() {
    // Old entries go before the check below, so a menu emptied meanwhile keeps none.
    gtk_container_foreach(
        GTK_CONTAINER(widget_.get()), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
    if (!menu_.model || menu_.model->items().empty() || !menu_.activated) return;
    fill_menu_shell(GTK_MENU_SHELL(widget_.get()), *menu_.model, menu_.activated, alive_.watcher());
    gtk_widget_show(widget_.get());
    // GTK returns a copy here, which the caller must free.
    const std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> trigger(gtk_get_current_event(), &gdk_event_free);
    gtk_menu_popup_at_pointer(GTK_MENU(widget_.get()), trigger.get());
}

}  // namespace dorvatak::gtk
