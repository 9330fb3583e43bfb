/*
 * Carries out the shell's requests to the desktop with GTK, GDK and WebKit: windows, tray icons,
 * notifications, page events and the end of the main loop. Requests that name a window compare the
 * label with that of the one main window and give null or false when it differs or no window
 * exists. Icons from create_tray are kept in trays_ and report back through events_, while those
 * from new_tray belong to the caller alone.
 */
#include "platform/gtk/gtk_application.hpp"

#include <gdk/gdk.h>
#include <algorithm>

#include "platform/gtk/desktop_facts.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/notifications.hpp"
#include "platform/gtk/tray/gtk_tray.hpp"
#include "text/failure_texts.hpp"
#include "text/texts.hpp"

namespace dorvatak::gtk {

// The values are gathered anew on each call, so a caller holds a snapshot and has to ask again
// after a change.
desktop::DesktopFacts GtkApplication::facts() const {
    // GTK has every facility; only the notification server may be missing.
    return {.notifications = notifications_ != nullptr,
            .status_icons = true,
            .timers = true,
            .image_decoding = true,
            .menus = true,
            .window_details = true,
            .session = display_session(),
            .status_icon_host = status_icon_host(),
            .notification_server = notifications_ ? notifications_->server() : std::nullopt,
            .launcher_count = launcher_count_.shows_count(),
            .color_scheme = color_scheme_.current()};
}

desktop::StatusIconHost GtkApplication::status_icon_host() const {
    // The shell's own icons tell; a page's icon is shown by the same panel as they are.
    for (const auto& [id, tray] : trays_) {
        // The first icon that has a host decides. Without icons of its own the shell answers none,
        // whatever the panel could show.
        if (const auto host = tray->host(); host != desktop::StatusIconHost::none) return host;
    }
    return desktop::StatusIconHost::none;
}

desktop::Window* GtkApplication::window(std::string_view label) {
    if (main_window_ && main_window_->label() == label) return main_window_;
    return nullptr;
}

desktop::ViewControls* GtkApplication::view_controls(std::string_view label) {
    if (main_window_ && main_window_->label() == label) return main_window_;
    return nullptr;
}

desktop::PermissionPrompt* GtkApplication::permission_prompt(std::string_view label) {
    if (main_window_ && main_window_->label() == label) return permission_prompt_;
    return nullptr;
}

Result<Unit> GtkApplication::create_tray(desktop::TrayDescription description) {
    // Copied before the description is moved into GtkTray::create, as the id is needed afterwards
    // as the map's key.
    const std::string id = description.id;
    if (trays_.contains(id))
        return Result<Unit>::failure(text::filled_text(text::failure_text(text::Failure::tray_id_taken), {id}));
    // The serial rises even when the creation fails and is shared with new_tray, so no two icons
    // get the same number. The item callback checks `alive` before it uses `this`, so an
    // activation after the application's end does nothing.
    auto tray = GtkTray::create(
        std::move(description), ++tray_serial_,
        [this, alive = alive_.watcher()](std::string_view item_id) {
            if (!alive.expired()) menu_item_activated(item_id);
        },
        [this] {
            if (events_) events_->desktop_changed(*this);
        });
    if (!tray) return Result<Unit>::failure(tray.error());
    // Stored only after success, so a failed creation leaves the id free for another try.
    auto& made = trays_[id] = std::move(tray).value();
    // draw_badge reaches just the icons that exist when it runs; a new one has to be given the
    // current badge here.
    made->set_badge(badge_display_.drawn());
    return Unit{};
}

void GtkApplication::draw_badge(const std::optional<std::string>& drawn) {
    for (const auto& [id, tray] : trays_) tray->set_badge(drawn);
    if (main_window_) main_window_->set_icon_badge(drawn);
}

Result<std::shared_ptr<desktop::Tray>> GtkApplication::new_tray(desktop::TrayDescription description) {
    // The page's icons get their menus from the page, with the page's own activation.
    auto tray = GtkTray::create(std::move(description), ++tray_serial_, {});
    if (!tray) return Result<std::shared_ptr<desktop::Tray>>::failure(tray.error());
    // The icon is not entered in trays_: tray() does not find it, draw_badge passes it by, and its
    // id is not checked against those taken.
    return std::shared_ptr<desktop::Tray>(std::move(tray).value());
}

void GtkApplication::menu_item_activated(std::string_view item_id) {
    if (events_) events_->menu_item_activated(*this, item_id);
}

// Callers get a usable reference even without a notification server; facts() tells which case it
// is.
desktop::Notifications& GtkApplication::notifications() {
    if (notifications_) return *notifications_;
    return no_notifications_;
}

desktop::Tray* GtkApplication::tray(std::string_view id) {
    const auto it = trays_.find(id);
    return it == trays_.end() ? nullptr : it->second.get();
}

// An icon without pixels counts as none. The pointer refers to a member, so it must not outlive
// the application.
const Icon* GtkApplication::default_window_icon() const {
    return default_icon_.rgba.empty() ? nullptr : &default_icon_;
}

bool GtkApplication::emit(std::string_view target, std::string_view event, const Json& payload) {
    // The one window and its web view share the label.
    if (!main_window_ || !main_bridge_ || target != main_window_->label()) return false;
    // False can also come from the bridge itself, not just from a missing window or another label.
    return main_bridge_->send_event(event, payload);
}

void GtkApplication::publish_desktop(const desktop::PageDesktop& desktop) {
    if (desktop_publisher_) desktop_publisher_->publish(desktop);
}

bool GtkApplication::navigate(std::string_view label, std::string_view address) {
    if (!main_window_ || label != main_window_->label()) return false;
    // The view need not end in a null character, which the C function requires, hence the copy.
    // True means that loading was started, not that the page arrived.
    webkit_web_view_load_uri(main_window_->web_view(), std::string(address).c_str());
    return true;
}

void GtkApplication::request_exit(int status) {
    // The first request wins: after request_exit(0), a request_exit(3) leaves the status at 0.
    if (exit_requested_) return;
    exit_requested_ = true;
    exit_status_ = status;
    g_main_loop_quit(loop_);
}

void GtkApplication::complete_launch(std::string_view launch_token) {
    gdk_notify_startup_complete_with_id(std::string(launch_token).c_str());
}

void GtkApplication::post(std::function<void()> task) { invoke_on_main_loop(std::move(task)); }

void GtkApplication::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
    invoke_after(delay, std::move(task));
}

desktop::WindowDetails* GtkApplication::window_details(std::string_view label) {
    if (!main_window_ || main_window_->label() != label) return nullptr;
    // The details object is kept between calls and remade when the main window is a different
    // object. Remaking destroys the old one, so a pointer from an earlier call should not be
    // stored.
    if (!main_details_ || &main_details_->window() != main_window_) {
        main_details_ = std::make_unique<MainWindowDetails>(*main_window_);
    }
    return main_details_.get();
}

std::optional<PhysicalPosition> GtkApplication::cursor_position() const { return pointer_position(); }

std::optional<Monitor> GtkApplication::primary_monitor() const { return primary_display_monitor(); }

std::optional<std::string> GtkApplication::user_directory(desktop::UserDirectory directory) const {
    return user_directory_path(directory);
}

std::string GtkApplication::platform_version() const { return platform_libraries_version(); }

}  // namespace dorvatak::gtk
