/*
 * Builds one window's parts and ties them to the shell's events. Later members take earlier ones:
 * the engine makes the web view, the window takes that view, and the bridge, dialogs, downloads
 * and navigation are built on the window. The constructor body then installs callbacks that pass
 * shortcuts, notifications, page loads and the user's presence on to `events`. Those callbacks
 * hold `events` by reference, so it must outlive the session, and the destructor empties the ones
 * stored in objects that live on.
 */
#include "platform/gtk/main_window_session.hpp"

#include <glib-unix.h>

namespace dorvatak::gtk {

MainWindowSession::MainWindowSession(const desktop::MainWindowSetup& setup, desktop::ShellEvents& events,
                                     const std::vector<std::unique_ptr<GlobalShortcut>>& shortcuts,
                                     DesktopNotifications* notifications)
    : loop(g_main_loop_new(nullptr, FALSE)),
      app(setup.default_icon, loop.get()),
      engine(setup),
      desktop_publisher(engine.context()),
      window(setup.window, setup.default_icon, engine.create_web_view(setup.window.label), app, events),
      bridge(window.web_view(), std::string(window.label()), std::string(window.label()), app, events),
      permission_dialog(window.gtk_window()),
      permission_requests(window.web_view(), app, events),
      context_menu(window.web_view(), engine.scope(), window.gtk_window()),
      downloads(engine.context(), window, app, setup.downloads, setup.bundle_identifier),
      navigation(engine, window, setup.navigation, app, events),
      shortcuts_(shortcuts),
      notifications_(notifications) {
    // The application handle is built before the window, the bridge and the permission dialog, so
    // it gets their addresses only here, once they exist.
    app.set_main_window(&window, &bridge);
    app.set_events(&events);
    app.present_as(setup.bundle_identifier);
    app.set_desktop_publisher(&desktop_publisher);
    app.set_permission_prompt(&permission_dialog);
    for (const auto& shortcut : shortcuts_) {
        shortcut->set_handler([this, &events](desktop::KeyState state) { events.shortcut(app, state); });
        shortcut->set_refusal_handler(
            [this, &events](const std::string& detail) { events.shortcut_refused(app, detail); });
    }
    // Without a notifications object the application is given none, and no hook below is
    // installed.
    if (notifications_) {
        app.set_notifications(notifications_);
        notifications_->present_as(setup.bundle_identifier, setup.notification_open_label);
        notifications_->on_clicked = [this, &events] { events.notification_clicked(app); };
        notifications_->on_shown = [this, &events] { events.notification_shown(app); };
        notifications_->on_action = [this, &events](std::int64_t id, const std::string& button) {
            events.notification_action(app, id, button);
        };
        notifications_->on_id_wanted = [this, &events] { return events.notification_id(app); };
        notifications_->on_server_changed = [this, &events] { events.desktop_changed(app); };
        // Any state other than granted counts as a refusal.
        notifications_->on_permission_asked = [&events](const std::string& origin) {
            return events.permission_state({"notifications", origin, true}) == permissions::State::granted;
        };
        // Before the first load: the engine asks for the granted origins when it starts
        // the page's web process.
        notifications_->serve_web_notifications(engine.context(), window.web_view(), setup.web_notification_origins);
    }
    // The bridge is told of the new document before the shell hears that the page changed. A view
    // without a URI yields a null pointer, which is passed on as an empty string.
    engine.on_page_committed = [this, &events](WebKitWebView* view) {
        const char* uri = webkit_web_view_get_uri(view);
        bridge.document_committed(uri ? uri : "");
        events.page_changed(app, window.label());
    };
    engine.on_bar_change = [this](const desktop::BarChange& change) { navigation.show_bar(change); };
    engine.on_permission_query = [&events](const permissions::StateQuery& query) {
        return events.permission_state(query);
    };

    if (setup.presence.watch_desktop) {
        const auto report = [this, &events](desktop::PresenceFact fact) { events.presence_changed(app, fact); };
        idle_alarm = IdleAlarm::create(setup.presence.idle_after, report);
        // Without a session bus this pointer is null and only the screen saver watch is left out;
        // the idle alarm and the sleep watch are not tied to this connection.
        if (auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))) {
            screen_saver = std::make_unique<ScreenSaverWatch>(bus.get(), report);
        }
        sleep = std::make_unique<SleepWatch>(report);
    }

    const auto quit = [](gpointer opaque) -> gboolean {
        // The source stays installed, so the id kept for it remains valid and a further signal
        // asks for the exit again.
        static_cast<GtkApplication*>(opaque)->request_exit(0);
        return G_SOURCE_CONTINUE;
    };
    // GLib calls `quit` from the main loop, not from within the signal handler itself, so it may
    // run ordinary code.
    term_.reset(g_unix_signal_add(SIGTERM, quit, &app));
    interrupt_.reset(g_unix_signal_add(SIGINT, quit, &app));
    hangup_.reset(g_unix_signal_add(SIGHUP, quit, &app));
}

MainWindowSession::~MainWindowSession() {
    // The shortcuts and notifications outlive the window; nothing of it may be reached
    // through them once it is gone.
    for (const auto& shortcut : shortcuts_) {
        shortcut->set_handler({});
        shortcut->set_refusal_handler({});
    }
    if (notifications_) {
        notifications_->on_clicked = {};
        notifications_->on_shown = {};
        notifications_->on_permission_asked = {};
        notifications_->on_action = {};
        notifications_->on_id_wanted = {};
        notifications_->on_server_changed = {};
    }
}

}  // namespace dorvatak::gtk
