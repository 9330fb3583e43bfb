/*
 * Keeps one status icon reachable through two renderers: an item exported on the session bus and
 * an XEmbed fallback. Both draw from the shared appearance_, so a setter writes that struct first,
 * then tells the item, and the setters that can alter the fallback end in refresh_fallback. The
 * item's shown_changed callback leads to the same decision, and report_host passes on a change of
 * host. The popup and the D-Bus menu are given the same model.
 */
#include "platform/gtk/tray/gtk_tray.hpp"

#include <functional>

namespace dorvatak::gtk {

Result<std::unique_ptr<GtkTray>> GtkTray::create(desktop::TrayDescription description, unsigned serial,
                                                 std::function<void(std::string_view item_id)> on_activated,
                                                 std::function<void()> host_changed) {
    std::unique_ptr<GtkTray> tray(new GtkTray(description));
    tray->host_changed_ = std::move(host_changed);
    TrayMenu menu{menu_model(description.menu), reporting_ids(std::move(on_activated))};
    tray->popup_.set_menu(menu);

    // Without a session bus only the XEmbed icon can show the tray; that is not a failure.
    tray->bus_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!tray->bus_) {
        tray->refresh_fallback();
        return tray;
    }
    // For serial 3 the item sits at /org/dorvatak/Tray/3 and its menu at
    // /org/dorvatak/Tray/3/Menu.
    const std::string path = "/org/dorvatak/Tray/" + std::to_string(serial);
    tray->dbus_menu_ = std::make_unique<DbusMenu>(path + "/Menu");
    tray->dbus_menu_->set_menu(menu);

    // The raw pointer stays good when the unique_ptr is moved to the caller, and item_, which
    // holds the callbacks, is destroyed before the rest of the tray.
    GtkTray* self = tray.get();
    StatusNotifierItem::Callbacks callbacks{
        [self](StatusNotifierItem::MenuButton button) { self->show_menu(button); },
        [self](bool) { self->refresh_fallback(); },
    };
    auto item = StatusNotifierItem::create(tray->bus_.get(), path, tray->dbus_menu_->object_path(), tray->appearance_,
                                           std::move(callbacks));
    if (!item) return Result<std::unique_ptr<GtkTray>>::failure(item.error());
    tray->item_ = std::move(item).value();
    return tray;
}

GtkTray::GtkTray(desktop::TrayDescription& description)
    : appearance_{description.id, TrayIconImage(description.icon), "", description.tooltip, true, true},
      fallback_(appearance_, std::bind_front(&PopupMenu::popup, &popup_),
                std::bind_front(&GtkTray::report_host, this)) {}

GtkTray::~GtkTray() {
    // The item refers to the appearance and the menus; it leaves the bus first.
    item_.reset();
    dbus_menu_.reset();
}

void GtkTray::show_menu(StatusNotifierItem::MenuButton button) {
    if (button == StatusNotifierItem::MenuButton::left && !appearance_.menu_on_left_click) return;
    popup_.popup();
}

void GtkTray::refresh_fallback() {
    // shown() has three states: without an item or with a known false the fallback is wanted; an
    // empty optional does not equal false, so it stays away while the bus has yet to answer.
    fallback_.update(!item_ || item_->shown() == false);
    report_host();
}

desktop::StatusIconHost GtkTray::host() const {
    if (item_ && item_->shown().value_or(false)) return desktop::StatusIconHost::status_notifier;
    if (fallback_.embedded()) return desktop::StatusIconHost::xembed;
    return desktop::StatusIconHost::none;
}

void GtkTray::report_host() {
    const auto now = host();
    if (now == reported_host_) return;
    // Stored before the call, so that a nested report from the callback finds nothing new.
    reported_host_ = now;
    if (host_changed_) host_changed_();
}

void GtkTray::set_title(std::string_view title) {
    appearance_.title = title;
    if (item_) item_->changed(StatusNotifierItem::Change::title);
    refresh_fallback();
}

void GtkTray::set_tooltip(std::string_view tooltip) {
    appearance_.tooltip = tooltip;
    if (item_) item_->changed(StatusNotifierItem::Change::tooltip);
    refresh_fallback();
}

void GtkTray::set_icon(const Icon& icon) {
    // The new image replaces the old one whole, badge included, so the badge is taken out first
    // and put back.
    std::optional<std::string> badge = appearance_.icon.badge();
    appearance_.icon = TrayIconImage(icon);
    appearance_.icon.set_badge(std::move(badge));
    if (item_) item_->changed(StatusNotifierItem::Change::icon);
    refresh_fallback();
}

void GtkTray::set_badge(const std::optional<std::string>& drawn) {
    if (appearance_.icon.badge() == drawn) return;
    appearance_.icon.set_badge(drawn);
    if (item_) item_->changed(StatusNotifierItem::Change::icon);
    refresh_fallback();
}

void GtkTray::set_menu(std::vector<desktop::MenuItemDescription> menu, desktop::MenuChoice chosen) {
    // The icon keeps the description, and a model of its own built from it for the renderers;
    // a choice reports the entry's id.
    page_menu_ = std::move(menu);
    // An empty list gives a null model, for which the popup opens nothing.
    TrayMenu shown{page_menu_.empty() ? nullptr : menu_model(page_menu_), reporting_ids(std::move(chosen))};
    popup_.set_menu(shown);
    if (dbus_menu_) dbus_menu_->set_menu(std::move(shown));
}

void GtkTray::set_visible(bool visible) {
    appearance_.visible = visible;
    if (item_) item_->changed(StatusNotifierItem::Change::status);
    refresh_fallback();
}

bool GtkTray::shown_by_desktop() const {
    // A hidden icon counts as not shown even while host() names a panel that has it.
    if (!appearance_.visible) return false;
    return (item_ && item_->shown().value_or(false)) || fallback_.embedded();
}

void GtkTray::set_menu_on_left_click(bool on) {
    appearance_.menu_on_left_click = on;
    if (item_) item_->changed(StatusNotifierItem::Change::menu_on_left_click);
}

}  // namespace dorvatak::gtk
