#pragma once

#include <glib.h>

#include <memory>
#include <vector>

#include "desktop/backend.hpp"
#include "platform/gtk/bridge_transport.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/global_shortcut.hpp"
#include "platform/gtk/gtk_application.hpp"
#include "platform/gtk/idle_alarm.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/navigation_controller.hpp"
#include "platform/gtk/notifications.hpp"
#include "platform/gtk/page_context_menu.hpp"
#include "platform/gtk/page_desktop.hpp"
#include "platform/gtk/permission_dialog.hpp"
#include "platform/gtk/permission_requests.hpp"
#include "platform/gtk/screen_saver_watch.hpp"
#include "platform/gtk/sleep_watch.hpp"
#include "platform/gtk/web_engine.hpp"

namespace dorvatak::gtk {

// The main window and everything that lives as long as it: the application handle, the web
// engine, the bridge, the dialogs and controllers of the window, and the desktop's hooks
// into them. Members are built in order and go in reverse.
class MainWindowSession {
public:
    MainWindowSession(const desktop::MainWindowSetup& setup, desktop::ShellEvents& events,
                      const std::vector<std::unique_ptr<GlobalShortcut>>& shortcuts,
                      DesktopNotifications* notifications);
    ~MainWindowSession();
    MainWindowSession(const MainWindowSession&) = delete;
    MainWindowSession& operator=(const MainWindowSession&) = delete;

    GMainLoopPtr loop;
    GtkApplication app;
    WebEngine engine;
    PageDesktopPublisher desktop_publisher;
    MainWindow window;
    BridgeTransport bridge;
    PermissionDialog permission_dialog;
    PermissionRequests permission_requests;
    PageContextMenu context_menu;
    // Before the navigation controller: it sees the window's policy decisions first.
    Downloads downloads;
    NavigationController navigation;
    // The user's presence, watched only while there is a window whose page can hear of it.
    std::unique_ptr<IdleAlarm> idle_alarm;
    std::unique_ptr<ScreenSaverWatch> screen_saver;
    std::unique_ptr<SleepWatch> sleep;

private:
    const std::vector<std::unique_ptr<GlobalShortcut>>& shortcuts_;
    DesktopNotifications* notifications_;
    // Removed first, before the application they point at.
    SourceId term_, interrupt_, hangup_;
};

}  // namespace dorvatak::gtk
