#pragma once

#include <glib.h>

#include <map>
#include <memory>
#include <string>

#include "desktop/application.hpp"
#include "icon.hpp"
#include "platform/gtk/badge_display.hpp"
#include "platform/gtk/bridge_transport.hpp"
#include "platform/gtk/color_scheme_watch.hpp"
#include "platform/gtk/image_codec.hpp"
#include "platform/gtk/launcher_count.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/main_window_details.hpp"
#include "platform/gtk/menu_presenter.hpp"
#include "platform/gtk/page_desktop.hpp"
#include "platform/gtk/tray/gtk_tray.hpp"

namespace dorvatak::gtk {

class DesktopNotifications;

// The application handle on GTK: the window and tray registries and the event loop.
class GtkApplication final : public desktop::Application {
public:
    GtkApplication(const Icon& default_icon, GMainLoop* loop)
        : default_icon_(default_icon),
          loop_(loop),
          menu_presenter_([this](std::string_view label) {
              return main_window_ && main_window_->label() == label ? main_window_ : nullptr;
          }),
          badge_display_([this](const std::optional<std::string>& drawn) { draw_badge(drawn); }),
          launcher_count_([this] {
              if (events_) events_->desktop_changed(*this);
          }) {}

    void set_main_window(MainWindow* window, BridgeTransport* bridge) {
        main_window_ = window;
        main_bridge_ = bridge;
    }
    // The desktop entry (without ".desktop") launchers know the application by.
    void present_as(std::string desktop_entry) { badge_display_.present_as(std::move(desktop_entry)); }
    // Where menu activations go: every menu of the application reports to the core.
    void set_events(desktop::ShellEvents* events) { events_ = events; }
    void set_notifications(DesktopNotifications* notifications) { notifications_ = notifications; }
    // What carries the record of the desktop to the pages' processes.
    void set_desktop_publisher(PageDesktopPublisher* publisher) { desktop_publisher_ = publisher; }
    // Where the main window asks the user about the page's requests.
    void set_permission_prompt(desktop::PermissionPrompt* prompt) { permission_prompt_ = prompt; }
    MainWindow* main_window() const { return main_window_; }
    int exit_status() const { return exit_status_; }
    bool exit_requested() const { return exit_requested_; }

    desktop::DesktopFacts facts() const override;
    desktop::Window* window(std::string_view label) override;
    desktop::ViewControls* view_controls(std::string_view label) override;
    desktop::PermissionPrompt* permission_prompt(std::string_view label) override;
    std::vector<Monitor> monitors() const override { return display_monitors(); }
    Result<Unit> create_tray(desktop::TrayDescription description) override;
    desktop::Tray* tray(std::string_view id) override;
    Result<std::shared_ptr<desktop::Tray>> new_tray(desktop::TrayDescription description) override;
    const Icon* default_window_icon() const override;
    bool emit(std::string_view target, std::string_view event, const Json& payload) override;
    void publish_desktop(const desktop::PageDesktop& desktop) override;
    bool navigate(std::string_view label, std::string_view address) override;
    void request_exit(int status) override;
    void complete_launch(std::string_view launch_token) override;
    void post(std::function<void()> task) override;
    void post_after(std::chrono::milliseconds delay, std::function<void()> task) override;
    desktop::Notifications& notifications() override;
    desktop::BadgeDisplay& badge_display() override { return badge_display_; }
    desktop::WindowDetails* window_details(std::string_view label) override;
    desktop::ImageCodec& image_codec() override { return image_codec_; }
    desktop::MenuPresenter& menu_presenter() override { return menu_presenter_; }
    std::optional<PhysicalPosition> cursor_position() const override;
    std::optional<Monitor> primary_monitor() const override;
    std::optional<std::string> user_directory(desktop::UserDirectory directory) const override;
    std::string platform_version() const override;

    // The core hears of the activation of a menu item, from the loop's next turn on; an
    // activation still under way when the application goes is dropped.
    void menu_item_activated(std::string_view item_id);

private:
    desktop::StatusIconHost status_icon_host() const;
    // The badge onto the shell's own status icons and the main window's icon; the page's own
    // status icons stay as the page made them.
    void draw_badge(const std::optional<std::string>& drawn);

    // The service while no notification server could be reached at start: it shows nothing,
    // and facts() says so.
    class NoNotifications final : public desktop::Notifications {
    public:
        bool show(const desktop::NotificationContent&, std::int64_t) override { return false; }
        void close(std::int64_t) override {}
        std::vector<desktop::ShownNotification> active() const override { return {}; }
    };

    const Icon& default_icon_;
    GMainLoop* loop_;
    MainWindow* main_window_ = nullptr;
    BridgeTransport* main_bridge_ = nullptr;
    std::map<std::string, std::unique_ptr<GtkTray>, std::less<>> trays_;
    unsigned tray_serial_ = 0;
    desktop::ShellEvents* events_ = nullptr;
    desktop::PermissionPrompt* permission_prompt_ = nullptr;
    DesktopNotifications* notifications_ = nullptr;
    PageDesktopPublisher* desktop_publisher_ = nullptr;
    NoNotifications no_notifications_;
    Liveness alive_;
    PixbufImageCodec image_codec_;
    GtkMenuPresenter menu_presenter_;
    GtkBadgeDisplay badge_display_;
    std::unique_ptr<MainWindowDetails> main_details_;
    LauncherCountWatch launcher_count_;
    // Read when the application is made, before the main window's first load.
    ColorSchemeWatch color_scheme_{[this] {
        if (events_) events_->desktop_changed(*this);
    }};
    int exit_status_ = 0;
    bool exit_requested_ = false;
};

}  // namespace dorvatak::gtk
