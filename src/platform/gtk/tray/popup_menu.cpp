#include "platform/gtk/tray/popup_menu.hpp"

#include <optional>

namespace dorvatak::gtk {

struct PopupMenu::Item {
    PopupMenu* menu;
    std::string id;
    std::optional<SignalConnection> activated;
};

PopupMenu::PopupMenu(MenuActivation on_activated)
    : on_activated_(std::move(on_activated)), menu_(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))) {}

PopupMenu::~PopupMenu() {
    items_.clear();
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
}

void PopupMenu::set_items(const std::vector<platform::MenuItemDescription>& items) {
    items_.clear();
    gtk_container_foreach(GTK_CONTAINER(menu_), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
    for (const auto& description : items) {
        GtkWidget* widget = gtk_menu_item_new_with_mnemonic(literal_menu_label(description.text).c_str());
        gtk_widget_set_sensitive(widget, description.enabled);
        auto item = std::make_unique<Item>();
        item->menu = this;
        item->id = description.id;
        item->activated.emplace(widget, "activate", &PopupMenu::on_activate, item.get());
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
        gtk_widget_show(widget);
        items_.push_back(std::move(item));
    }
}

void PopupMenu::popup() {
    if (items_.empty()) return;
    GdkEvent* trigger = gtk_get_current_event();
    gtk_menu_popup_at_pointer(GTK_MENU(menu_), trigger);
    if (trigger) gdk_event_free(trigger);
}

void PopupMenu::on_activate(GtkMenuItem*, gpointer data) {
    const auto* item = static_cast<const Item*>(data);
    if (!item->menu->on_activated_) return;
    invoke_on_main_loop([handler = item->menu->on_activated_, id = item->id] { handler(id); });
}

}  // namespace dorvatak::gtk
