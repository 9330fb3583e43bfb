#include "platform/gtk/tray/popup_menu.hpp"

#include "platform/gtk/menu_presenter.hpp"

namespace dorvatak::gtk {

PopupMenu::PopupMenu() : widget_(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))) {}

PopupMenu::~PopupMenu() {
    gtk_widget_destroy(widget_);
    g_object_unref(widget_);
}

void PopupMenu::popup() {
    gtk_container_foreach(
        GTK_CONTAINER(widget_), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
    if (!menu_.model || menu_.model->items().empty() || !menu_.activated) return;
    fill_menu_shell(GTK_MENU_SHELL(widget_), *menu_.model, menu_.activated, alive_.watcher());
    gtk_widget_show(widget_);
    GdkEvent* trigger = gtk_get_current_event();
    gtk_menu_popup_at_pointer(GTK_MENU(widget_), trigger);
    if (trigger) gdk_event_free(trigger);
}

}  // namespace dorvatak::gtk
