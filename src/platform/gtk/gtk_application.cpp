#include "platform/gtk/gtk_application.hpp"

#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/notifications.hpp"
#include "platform/gtk/tray/gtk_tray.hpp"

namespace dorvatak::gtk {

platform::Window* GtkApplication::window(std::string_view label) {
    if (main_window_ && main_window_->label() == label) return main_window_;
    return nullptr;
}

Result<Unit> GtkApplication::create_tray(platform::TrayDescription description) {
    const std::string id = description.id;
    if (trays_.contains(id)) return Result<Unit>::failure("a tray icon with the id " + id + " exists already");
    auto tray = GtkTray::create(std::move(description), ++tray_serial_,
                                [this, alive = std::weak_ptr<bool>(alive_)](std::string_view item_id) {
                                    if (alive.lock()) menu_item_activated(item_id);
                                });
    if (!tray) return Result<Unit>::failure(tray.error());
    trays_[id] = std::move(tray).value();
    return Unit{};
}

void GtkApplication::menu_item_activated(std::string_view item_id) {
    if (events_) events_->menu_item_activated(*this, item_id);
}

platform::Notifications* GtkApplication::notifications() { return notifications_; }

platform::Tray* GtkApplication::tray(std::string_view id) {
    const auto it = trays_.find(id);
    return it == trays_.end() ? nullptr : it->second.get();
}

const Icon* GtkApplication::default_window_icon() const {
    const Icon& icon = context_.config.default_window_icon;
    return icon.rgba.empty() ? nullptr : &icon;
}

bool GtkApplication::emit(std::string_view target, std::string_view event, const Json& payload) {
    // The one window and its web view share the label.
    if (!main_window_ || !main_bridge_ || target != main_window_->label()) return false;
    return main_bridge_->send_event(event, payload);
}

void GtkApplication::request_exit(int status) {
    if (exit_requested_) return;
    exit_requested_ = true;
    exit_status_ = status;
    g_main_loop_quit(loop_);
}

void GtkApplication::post(std::function<void()> task) { invoke_on_main_loop(std::move(task)); }

}  // namespace dorvatak::gtk
