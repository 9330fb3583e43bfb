#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.hpp"
#include "desktop/app_badge.hpp"
#include "desktop/application.hpp"
#include "desktop/downloads.hpp"
#include "desktop/engine_versions.hpp"
#include "desktop/files.hpp"
#include "desktop/hand_over.hpp"
#include "desktop/navigation.hpp"
#include "desktop/permissions.hpp"
#include "desktop/presence.hpp"
#include "desktop/window.hpp"
#include "geometry.hpp"
#include "invocation.hpp"
#include "keys/shell_keys.hpp"
#include "keys/wheel_zoom.hpp"
#include "navigation/app_scope.hpp"
#include "pages/page_set.hpp"
#include "result.hpp"

namespace dorvatak::shortcut {
struct Shortcut;
}

namespace dorvatak::desktop {

// Who sent a page call: the address of the document that made it, the labels it lives in,
// and the address of the document the web view had committed when the call arrived. The
// web-process extension names the sender's address as the engine gave it when the document
// was made; the core judges a call whose sender is not of the committed document's origin as
// coming from nowhere.
struct PageSender {
    std::string page_url;
    std::string window_label;
    std::string webview_label;
    std::string committed_url;
};

enum class KeyState { pressed, released };

// What the desktop reports to the core. Every call arrives on the event loop's thread.
class ShellEvents {
public:
    virtual ~ShellEvents() = default;
    virtual void window_created(Application& app, Window& window) = 0;
    virtual void window_moved(Window& window, PhysicalPosition position) = 0;
    virtual void window_resized(Window& window, PhysicalSize inner_size) = 0;
    // The window went out of sight (hidden or minimized) or came back on screen.
    virtual void window_visibility_changed(Application& app, Window& window, bool visible) = 0;
    // The window is not closed whatever the core does; the core decides what happens instead.
    virtual void close_requested(Application& app, Window& window) = 0;
    virtual Result<Unit> setup(Application& app) = 0;
    virtual void reopen_requested(Application& app) = 0;
    virtual void menu_item_activated(Application& app, std::string_view item_id) = 0;
    virtual void shortcut(Application& app, KeyState state) = 0;
    // The desktop refused the shortcut after start-up (a portal that would not bind it).
    virtual void shortcut_refused(Application& app, std::string_view detail) = 0;
    virtual void invoke(Application& app, Invocation invocation, const PageSender& sender) = 0;
    // A document set or cleared the application's badge (the Badging API). The core judges
    // the sender as it judges a page call; the page's promise has resolved already.
    virtual void badge_requested(Application& app, const PageSender& sender, AppBadge badge) = 0;
    // A top-level document was committed in a web view: everything a previous document of
    // that web view registered (event listeners, resources) is gone.
    virtual void page_changed(Application& app, std::string_view webview_label) = 0;
    // A key of the shell's own was pressed in the window (and the page, where it sees the
    // key first, left it alone), or the user zoomed with Ctrl and the wheel.
    virtual void shell_command(Application& app, Window& window, keys::Command command) = 0;
    // A notification went up on the desktop, from the page or the shell.
    virtual void notification_shown(Application& app) = 0;
    // The user clicked a notification shown through the desktop's notification service, the
    // page's or the shell's (a page's own click event is the engine's to deliver).
    virtual void notification_clicked(Application& app) = 0;
    // The user pressed the button `action_id` of the notification shown under `id`.
    virtual void notification_action(Application& app, std::int64_t id, std::string_view action_id) = 0;
    // A page's own notification (the engine's Notification API) is about to go up: the id it
    // is shown under, one that no notification on the screen has.
    virtual std::int64_t notification_id(Application& app) = 0;
    // A key was pressed in the window; what the window does with it is the verdict. A key
    // offered to the page comes back with `left_by_page` when the page did not keep it.
    virtual keys::KeyVerdict key_pressed(Application& app, Window& window, const keys::Chord& chord,
                                         keys::KeyPass pass) = 0;
    // The wheel turned over the window's page; true when the shell took it (the page then
    // does not scroll).
    virtual bool wheel_turned(Application& app, Window& window, const keys::Wheel& wheel) = 0;
    // The page asked for a capture device, the location or the clipboard. Dropping the
    // request unanswered denies it.
    virtual void permission_requested(Application& app, PermissionRequest request) = 0;
    // A document asked what it would get for a permission (the Permissions API); the answer
    // is given at once. What nobody answers reads as refused.
    virtual permissions::State permission_state(const permissions::StateQuery& query) = 0;
    // One of the facts the page is told of the desktop changed (Application::facts()): a
    // panel came or went, another notification server, another colour scheme.
    virtual void desktop_changed(Application& app) = 0;
    // The user went away from the input or came back, locked or unlocked the screen, or the
    // system is going to sleep or has woken (MainWindowSetup::presence says what to watch).
    virtual void presence_changed(Application& app, PresenceFact fact) = 0;
    // The loop is ending; windows still exist and can be queried.
    virtual void exiting(Application& app) = 0;
};

// What the backend builds the main window and its web engine from; the access policy and
// the rest of the configuration stay in the core. Everything referred to outlives the window.
struct MainWindowSetup {
    const config::WindowConfig& window;
    const Icon& default_icon;
    std::string app_origin;
    // Where the shell's windows belong: the application, the embedded page, and the other
    // sites they may show; every other one opens in the browser.
    const navigation::AppScope& scope;
    // What the windows' navigations, new windows, failed loads and ended web processes
    // reach; the desktop carries out what it answers.
    NavigationEvents& navigation;
    // What the main window's downloads reach; the desktop opens its desk to it.
    DownloadEvents& downloads;
    std::string bundle_identifier;
    std::string test_cert_pem;  // trusted for the origin's host; empty in release builds
    // The embedded pages, served under the local scheme.
    const pages::PageSet& pages;
    // Origins whose web notifications show without a question.
    std::vector<std::string> web_notification_origins;
    // The label of the action a click on a notification of the page's runs.
    std::string notification_open_label;
    // What of the user's presence the desktop reports to ShellEvents::presence_changed.
    PresenceWatch presence;
};

// The main window as the core drives it, valid until `Backend::close_main_window`.
struct MainWindowHandles {
    Application& app;
    Window& window;
};

// What became of a system-wide shortcut at start-up. A combination that another program
// holds is an ordinary state of a desktop, not a failure: the shell runs without it.
struct ShortcutRegistration {
    // registered: the shell holds the combination itself; through_portal: the desktop's
    // portal binds it for the shell (and may still refuse it later); held_elsewhere: another
    // program holds it; unavailable: no service of this desktop would take it.
    enum class State { registered, through_portal, held_elsewhere, unavailable };
    State state = State::registered;
    std::string detail;  // the desktop's own words, when held elsewhere
};

// The desktop system underneath the shell.
class Backend {
public:
    virtual ~Backend() = default;

    // Single-instance rendezvous.
    // The user's runtime directory as the session names it, or nothing when it names none.
    virtual std::optional<std::string> runtime_directory() = 0;
    // Makes `path` a directory that only this user can enter (mode 0700), or finds it so;
    // false when something else is there or it cannot be made.
    virtual bool make_private_directory(const std::string& path) = 0;
    // The startup id that the launcher of this process gave it for its launch feedback, or
    // nothing.
    virtual std::optional<std::string> launch_token() = 0;
    virtual HandOverOutcome hand_over(const std::string& socket_path, std::string_view message) = 0;
    // Starts accepting hand-overs; `on_message` runs on a worker thread, once per complete
    // message from a peer of the same user, which hears whether its launch was acted on.
    // False when the socket cannot be set up.
    virtual bool listen(const std::string& socket_path, HandOverListener on_message) = 0;
    // Stops listening and removes the socket file.
    virtual void stop_listening() = 0;
    virtual std::optional<std::string> current_directory() = 0;
    // This process's command line, the program path first.
    virtual std::vector<std::string> command_line() = 0;
    // The loaded engine's and toolkit's versions; needs no display.
    virtual EngineVersions engine_versions() = 0;
    // Runs `task` on the event loop's thread once the loop runs. Safe from any thread.
    virtual void post(std::function<void()> task) = 0;

    // Files in the per-user configuration directory named after the bundle identifier.
    virtual std::string config_directory(std::string_view bundle_identifier) = 0;
    virtual std::optional<std::string> read_file(const std::string& path) = 0;
    // Replaces the file as a whole or not at all, creating the directory if needed.
    virtual bool write_file_atomically(const std::string& path, std::string_view bytes) = 0;
    // Removes what writes of `path` cut short by a kill or a crash left beside it; nothing
    // else in the directory is touched.
    virtual void remove_unfinished_writes(const std::string& path) = 0;
    // A file that other programs of the desktop read (an autostart entry): replaced as a
    // whole or not at all, its directory made if needed, never through a symbolic link;
    // removed only when it is a regular file (nothing there is done); read only when it is
    // a regular file and no link.
    virtual FileOutcome write_desktop_file(const std::string& path, std::string_view bytes) = 0;
    virtual FileOutcome remove_desktop_file(const std::string& path) = 0;
    virtual std::optional<std::string> read_desktop_file(const std::string& path) = 0;

    // Whether the shell runs inside an application sandbox (Flatpak), where the desktop's
    // background portal, not a file of ours, starts it at login.
    virtual bool sandboxed() = 0;
    // Asks the background portal to start the shell at login with `command_line` (program
    // first), or no longer (`autostart` false). `done` runs once on the loop's thread: true
    // when the portal agreed, else the portal's or the bus's reason.
    virtual void request_background(bool autostart, const std::vector<std::string>& command_line,
                                    std::function<void(Result<Unit>)> done) = 0;

    // Connects to the display; until then no window, tray or shortcut can exist.
    virtual Result<Unit> open_display() = 0;
    // Ends this process's own launch feedback (the one its startup id names) for a launch
    // that opens no window; nothing when there is no display to tell.
    virtual void complete_own_launch() = 0;
    // Registers a system-wide shortcut whose presses and releases reach
    // ShellEvents::shortcut once the loop runs. A combination held by another program is
    // reported as such, not as a failure; a refusal that comes later reaches
    // ShellEvents::shortcut_refused.
    virtual Result<ShortcutRegistration> register_shortcut(const shortcut::Shortcut& shortcut) = 0;
    virtual Result<Unit> start_notifications(std::string_view app_name) = 0;

    // The main window's life, in the order the core calls them. Creating the window makes
    // the application handle, the web engine and the window (visible unless its state says
    // otherwise) and connects every desktop event to `events`; it needs an open display.
    virtual Result<MainWindowHandles> create_main_window(const MainWindowSetup& setup, ShellEvents& events) = 0;
    // Starts loading `address` in the main window's web view.
    virtual void load(std::string_view address) = 0;
    // Runs the event loop until an exit is requested (not at all when one was requested
    // before); returns the requested status. SIGTERM, SIGINT and SIGHUP request status 0.
    virtual int run_loop() = 0;
    // Ends the processes of the window's pages and pop-ups, before the engine's network
    // process goes with ours: loads still under way would otherwise fail inside the engine
    // and say so on standard error.
    virtual void end_page_processes() = 0;
    // Takes the window, its engine and the application handle down.
    virtual void close_main_window() = 0;
};

}  // namespace dorvatak::desktop
