#include <gtk/gtk.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/backend.hpp"
#include "platform/gtk/bridge_transport.hpp"
#include "core/config/app_config.hpp"
#include "core/window/lifecycle.hpp"
#include "core/window/main_window.hpp"
#include "core/policy/web_notifications.hpp"
#include "platform/gtk/files.hpp"
#include "platform/gtk/global_shortcut.hpp"
#include "platform/gtk/notifications.hpp"
#include "platform/gtk/permission_dialog.hpp"
#include "platform/gtk/permission_requests.hpp"
#include "platform/gtk/gtk_application.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/navigation_controller.hpp"
#include "platform/gtk/rendezvous_socket.hpp"
#include "platform/gtk/web_engine.hpp"

namespace dorvatak::gtk {

namespace {

class GtkBackend final : public platform::Backend {
public:
    platform::HandOverOutcome hand_over(const std::string& path, std::string_view message) override {
        return RendezvousSocket::hand_over(path, message);
    }
    bool listen(const std::string& path, std::function<void(std::string)> on_message) override {
        return rendezvous_.listen(path, std::move(on_message));
    }
    void stop_listening() override { rendezvous_.stop(); }

    std::optional<std::string> runtime_directory() override {
        // Read as the session sets it: GLib's own lookup falls back to the cache directory,
        // which is no place for a rendezvous.
        const char* directory = std::getenv("XDG_RUNTIME_DIR");
        return directory && *directory ? std::optional<std::string>(directory) : std::nullopt;
    }
    bool make_private_directory(const std::string& path) override {
        return RendezvousSocket::make_private_directory(path);
    }
    std::optional<std::string> launch_token() override {
        // A launcher on X11 names the launch in DESKTOP_STARTUP_ID; one on Wayland in
        // XDG_ACTIVATION_TOKEN, which the X11 side of a desktop takes as a startup id too.
        for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
            const char* token = std::getenv(name);
            if (token && *token) return std::string(token);
        }
        return std::nullopt;
    }

    std::optional<std::string> current_directory() override {
        GCharPtr directory(g_get_current_dir());
        return directory ? std::optional<std::string>(directory.get()) : std::nullopt;
    }

    std::vector<std::string> command_line() override {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> arguments;
        for (std::size_t start = 0; start < all.size();) {
            const std::size_t end = all.find('\0', start);
            arguments.push_back(all.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return arguments;
    }

    void post(std::function<void()> task) override { invoke_on_main_loop(std::move(task)); }

    std::string config_directory(std::string_view id) override { return user_config_directory(id); }
    std::optional<std::string> read_file(const std::string& path) override { return read_small_file(path); }
    bool write_file_atomically(const std::string& path, std::string_view bytes) override {
        return gtk::write_file_atomically(path, bytes);
    }

    Result<Unit> open_display() override {
        // Window positions, centring and a global key grab need X11; under Wayland the
        // shell runs through XWayland.
        gdk_set_allowed_backends("x11");
        // The desktop entry is named after the bundle identifier: with the program name and
        // the WM_CLASS set to it, docks and task switchers group the window with its
        // launcher and show the installed icon.
        const std::string identifier(config::PackageInfo{}.bundle_identifier);
        g_set_prgname(identifier.c_str());
        if (!gtk_init_check(nullptr, nullptr)) {
            return Result<Unit>::failure("cannot open the X11 display (is DISPLAY set?)");
        }
        // GTK's start-up derives the class from the program name with a capital first letter;
        // set after it, the class keeps the identifier's exact spelling.
        gdk_set_program_class(identifier.c_str());
        return Unit{};
    }

    void complete_own_launch() override {
        // GTK takes the startup id from the environment when it opens the display.
        if (!open_display()) return;
        gdk_notify_startup_complete();
        gdk_display_flush(gdk_display_get_default());
    }

    Result<platform::ShortcutRegistration> register_shortcut(const shortcut::Shortcut& shortcut) override {
        auto registered = register_global_shortcut(shortcut);
        if (!registered) return Result<platform::ShortcutRegistration>::failure(registered.error());
        platform::ShortcutRegistration outcome;
        if (const auto& held = registered.value()->held_elsewhere()) {
            outcome.state = platform::ShortcutRegistration::State::held_elsewhere;
            outcome.detail = *held;
        }
        shortcuts_.push_back(std::move(registered).value());
        return outcome;
    }

    Result<Unit> start_notifications(std::string_view app_name) override {
        auto started = DesktopNotifications::start(std::string(app_name));
        if (!started) return Result<Unit>::failure(started.error());
        notifications_ = std::move(started).value();
        return Unit{};
    }

    int run(const AppContext& context, platform::ShellEvents& events) override {
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        int status = 0;
        {
            GtkApplication app(context, loop);
            WebEngine engine(context);
            const auto& window_config = context.config.main_window;
            MainWindow window(window_config, context.config.default_window_icon, engine.create_web_view(), app,
                              events);
            BridgeTransport bridge(window.web_view(), std::string(window.label()), std::string(window.label()), app,
                                   events);
            app.set_main_window(&window, &bridge);
            app.set_events(&events);
            for (const auto& shortcut : shortcuts_) {
                shortcut->set_handler([&](platform::KeyState state) { events.shortcut(app, state); });
                shortcut->set_refusal_handler(
                    [&](const std::string& detail) { events.shortcut_refused(app, detail); });
            }
            if (notifications_) {
                app.set_notifications(notifications_.get());
                notifications_->on_clicked = [&app] { window::show_and_focus(app, window::main_label); };
                notifications_->on_shown = [&app, &events] { events.notification_shown(app); };
                // Before the first load: WebKit asks for the granted origins when it starts
                // the page's web process.
                notifications_->serve_web_notifications(engine.context(), window.web_view(),
                                                        policy::web_notification_origins(context.config.app_origin));
            }
            engine.on_page_committed = [&](WebKitWebView* view) {
                const char* uri = webkit_web_view_get_uri(view);
                bridge.document_committed(uri ? uri : "");
                events.page_changed(app, window.label());
            };
            PermissionDialog permission_dialog(window.gtk_window());
            app.set_permission_prompt(&permission_dialog);
            PermissionRequests permission_requests(window.web_view(), app, events);
            NavigationController navigation(engine, window, engine.scope(), app, events);
            engine.on_foreign_load_failed = [&](const std::string& uri) { navigation.foreign_load_failed(uri); };
            Downloads downloads(engine.context(), window, app, window_config.title,
                                std::string(context.config.package.bundle_identifier));
            engine.load_remote(window.web_view(), events.launch_address().value_or(window_config.url));

            events.window_created(app, window);
            // The window is created visible; a saved state never hides it.
            if (window_config.visible && !window.is_visible()) {
                window.show();
                if (window_config.focus) window.focus();
            }

            const auto quit = [](gpointer opaque) -> gboolean {
                static_cast<GtkApplication*>(opaque)->request_exit(0);
                return G_SOURCE_CONTINUE;
            };
            // Removed with this block, before the application they point at.
            SourceId term, interrupt, hangup;
            term.reset(g_unix_signal_add(SIGTERM, quit, &app));
            interrupt.reset(g_unix_signal_add(SIGINT, quit, &app));
            hangup.reset(g_unix_signal_add(SIGHUP, quit, &app));

            if (events.setup(app)) {
                if (!app.exit_requested()) g_main_loop_run(loop);
                events.exiting(app);
                navigation.close_popups();
                // End the page's process before the engine's network process goes with ours:
                // loads still under way would otherwise fail inside WebKit and say so on
                // standard error.
                webkit_web_view_terminate_web_process(window.web_view());
                status = app.exit_status();
            } else {
                status = 101;
            }
            for (const auto& shortcut : shortcuts_) {
                shortcut->set_handler({});
                shortcut->set_refusal_handler({});
            }
            if (notifications_) {
                notifications_->on_clicked = {};
                notifications_->on_shown = {};
            }
        }
        g_main_loop_unref(loop);
        return status;
    }

private:
    RendezvousSocket rendezvous_;
    std::vector<std::unique_ptr<GlobalShortcut>> shortcuts_;
    std::unique_ptr<DesktopNotifications> notifications_;
};

}  // namespace

}  // namespace dorvatak::gtk

namespace dorvatak::platform {

std::unique_ptr<Backend> make_backend() { return std::make_unique<gtk::GtkBackend>(); }

}  // namespace dorvatak::platform
