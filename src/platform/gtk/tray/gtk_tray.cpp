#include "platform/gtk/tray/gtk_tray.hpp"

namespace dorvatak::gtk {

Result<std::unique_ptr<GtkTray>> GtkTray::create(platform::TrayDescription description, unsigned serial,
                                                 MenuActivation on_activated) {
    std::unique_ptr<GtkTray> tray(new GtkTray(description, on_activated));
    tray->popup_.set_items(description.menu);

    // Without a session bus (a bare X session started without one) only the XEmbed icon
    // can show the tray; that is not a failure.
    tray->bus_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!tray->bus_) {
        tray->show_fallback(true);
        return tray;
    }
    const std::string path = "/org/dorvatak/Tray/" + std::to_string(serial);
    tray->dbus_menu_ = std::make_unique<DbusMenu>(path + "/Menu", on_activated);
    tray->dbus_menu_->set_items(description.menu);

    GtkTray* self = tray.get();
    StatusNotifierItem::Callbacks callbacks{
        [self] { self->popup_.popup(); },
        [self](bool shown) { self->show_fallback(!shown); },
    };
    auto item = StatusNotifierItem::create(tray->bus_.get(), path, tray->dbus_menu_->object_path(), tray->appearance_,
                                           std::move(callbacks));
    if (!item) return Result<std::unique_ptr<GtkTray>>::failure(item.error());
    tray->item_ = std::move(item).value();
    return tray;
}

GtkTray::GtkTray(platform::TrayDescription description, MenuActivation on_activated)
    : appearance_{std::move(description.id), TrayIconImage(description.icon), "", std::move(description.tooltip),
                  true},
      popup_(on_activated),
      fallback_(appearance_, [this] { popup_.popup(); }) {}

GtkTray::~GtkTray() {
    // The item refers to the appearance and the menus; it leaves the bus first.
    item_.reset();
    dbus_menu_.reset();
}

void GtkTray::show_fallback(bool active) { fallback_.update(active); }

void GtkTray::set_title(std::string_view title) {
    appearance_.title = title;
    if (item_) item_->changed(StatusNotifierItem::Change::title);
    fallback_.update(!item_ || item_->shown() == false);
}

void GtkTray::set_tooltip(std::string_view tooltip) {
    appearance_.tooltip = tooltip;
    if (item_) item_->changed(StatusNotifierItem::Change::tooltip);
    fallback_.update(!item_ || item_->shown() == false);
}

void GtkTray::set_icon(const Icon& icon) {
    appearance_.icon = TrayIconImage(icon);
    if (item_) item_->changed(StatusNotifierItem::Change::icon);
    fallback_.update(!item_ || item_->shown() == false);
}

void GtkTray::set_menu(std::vector<platform::MenuItemDescription> items) {
    popup_.set_items(items);
    if (dbus_menu_) dbus_menu_->set_items(items);
}

void GtkTray::set_visible(bool visible) {
    appearance_.visible = visible;
    if (item_) item_->changed(StatusNotifierItem::Change::status);
    fallback_.update(!item_ || item_->shown() == false);
}

}  // namespace dorvatak::gtk
