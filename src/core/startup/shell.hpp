#pragma once

#include <string>
#include <vector>

#include "badge/app_badge.hpp"
#include "desktop/backend.hpp"
#include "desktop_profile/desktop_profile.hpp"
#include "downloads/download_handler.hpp"
#include "keys/wheel_zoom.hpp"
#include "navigation/app_scope.hpp"
#include "navigation/navigator.hpp"
#include "notifications/notification_center.hpp"
#include "page_calls/invocation_router.hpp"
#include "page_calls/operations/operation_context.hpp"
#include "page_calls/operations/page_listeners.hpp"
#include "permissions/permission_broker.hpp"
#include "preferences/preferences.hpp"
#include "presence/presence_state.hpp"
#include "resources/resource_table.hpp"
#include "shortcut/held_shortcut_notice.hpp"
#include "startup/app_context.hpp"
#include "window/background_start.hpp"
#include "window/close_handling.hpp"
#include "window/color_scheme.hpp"
#include "window/hidden_page_timers.hpp"
#include "window_state/window_state_service.hpp"

namespace dorvatak {

// The core's side of a running application: it receives every desktop event from the
// backend and decides what happens.
class Shell final : public desktop::ShellEvents {
public:
    Shell(const AppContext& context, desktop::Backend& backend, std::string state_file_path,
          window_state::WindowStateService& window_state);

    void window_created(desktop::Application& app, desktop::Window& window) override;
    void window_moved(desktop::Window& window, PhysicalPosition position) override;
    void window_resized(desktop::Window& window, PhysicalSize inner_size) override;
    void window_visibility_changed(desktop::Application& app, desktop::Window& window, bool visible) override;
    void close_requested(desktop::Application& app, desktop::Window& window) override;
    Result<Unit> setup(desktop::Application& app) override;
    void reopen_requested(desktop::Application& app) override;
    void menu_item_activated(desktop::Application& app, std::string_view item_id) override;
    void shortcut(desktop::Application& app, desktop::KeyState state) override;
    void shortcut_refused(desktop::Application& app, std::string_view detail) override;
    void invoke(desktop::Application& app, Invocation invocation, const desktop::PageSender& sender) override;
    void badge_requested(desktop::Application& app, const desktop::PageSender& sender,
                         desktop::AppBadge badge) override;
    void page_changed(desktop::Application& app, std::string_view webview_label) override;
    void shell_command(desktop::Application& app, desktop::Window& window, keys::Command command) override;
    void notification_shown(desktop::Application& app) override;
    void notification_clicked(desktop::Application& app) override;
    void notification_action(desktop::Application& app, std::int64_t id, std::string_view action_id) override;
    std::int64_t notification_id(desktop::Application& app) override;
    keys::KeyVerdict key_pressed(desktop::Application& app, desktop::Window& window, const keys::Chord& chord,
                                 keys::KeyPass pass) override;
    bool wheel_turned(desktop::Application& app, desktop::Window& window, const keys::Wheel& wheel) override;
    void permission_requested(desktop::Application& app, desktop::PermissionRequest request) override;
    permissions::State permission_state(const permissions::StateQuery& query) override;
    void desktop_changed(desktop::Application& app) override;
    void presence_changed(desktop::Application& app, desktop::PresenceFact fact) override;
    void exiting(desktop::Application& app) override;

    // The main window exists and its first document has not started loading: what the
    // document sees of the desktop from its first paint is put in place now.
    void before_first_load(desktop::Application& app);

    // The first copy's own command line, program path first: a deep link among the
    // arguments becomes the first load.
    void first_launch(const std::vector<std::string>& arguments);
    // Where the main window's first load goes when the command line named a place inside
    // the application.
    const std::optional<std::string>& launch_address() const { return launch_address_; }
    // Whether the first copy was started in the background (a start at login): its window
    // does not come on screen by itself.
    bool starts_in_background() const { return background_; }

    // The preferences file's path and its text (absent when there is no file yet).
    void load_preferences(std::string path, const std::string* text);

    // A second copy handed its command line over (without the launch token's argument);
    // runs on the event loop's thread.
    void second_launch(const std::vector<std::string>& arguments, std::string_view working_directory,
                       std::string_view launch_token);
    // What became of the focus shortcut at start-up, before any window exists.
    void shortcut_registered(desktop::ShortcutRegistration::State state);
    // The focus shortcut is held by another program; the shell runs without it.
    void shortcut_held_elsewhere(std::string_view detail);
    // Tells the pages of the desktop they run on, once the main window exists and before its
    // first load; later changes go out through desktop_changed.
    void publish_desktop(desktop::Application& app);
    const std::string& state_file_path() const { return state_file_path_; }
    // Where the shell's windows belong, and the handlers of their navigations, for the
    // desktop that runs them.
    const navigation::AppScope& scope() const { return scope_; }
    desktop::NavigationEvents& navigation() { return navigator_; }
    desktop::DownloadEvents& downloads() { return downloads_; }

private:
    // Whether the autostart entry starts the shell at login.
    bool starts_at_login(desktop::Application& app);
    // Writes the preferences file whole; a failed write keeps the old file, and what was
    // chosen still holds for this run.
    void save_preferences();

    const AppContext& context_;
    desktop::Backend& backend_;
    std::string state_file_path_;
    window_state::WindowStateService& window_state_;
    // What the page created; the operations reach it through their context.
    resources::ResourceTable resources_;
    window_state::SaveThrottle state_saves_;
    operations::PageListeners listeners_;
    notifications::NotificationCenter notifications_;
    navigation::AppScope scope_;
    navigation::Navigator navigator_;
    downloads::DownloadHandler downloads_;
    std::optional<std::string> launch_address_;
    bool background_ = false;
    std::optional<std::string> background_launch_token_;
    window::BackgroundStart background_start_;
    window::CloseHandling close_handling_;
    operations::OperationContext operation_context_;
    bridge::InvocationRouter router_;
    desktop::Application* app_ = nullptr;  // known once the first window exists
    std::string preferences_path_;
    preferences::Preferences preferences_;
    permissions::PermissionBroker permissions_;
    shortcut::HeldShortcutNotice held_shortcut_{notifications_};
    desktop_profile::ShellSide shell_side_;
    desktop_profile::DesktopProfile desktop_profile_;
    keys::WheelZoom wheel_zoom_;
    window::HiddenPageTimers hidden_page_timers_;
    badge::AppBadgeKeeper badge_;
    presence::PresenceState presence_;
    window::ColorSchemeFollower color_scheme_;
    bool setup_failed_ = false;
};

// Assembles and runs the application on `backend`; returns the process's exit status.
int run_shell(desktop::Backend& backend);

}  // namespace dorvatak
