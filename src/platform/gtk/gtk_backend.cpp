#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config/app_config.hpp"
#include "platform/gtk/background_portal.hpp"
#include "platform/gtk/files.hpp"
#include "platform/gtk/global_shortcut.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/main_window_session.hpp"
#include "platform/gtk/notifications.hpp"
#include "platform/gtk/render_path.hpp"
#include "platform/posix/launch_environment.hpp"
#include "platform/posix/rendezvous_client.hpp"
#include "platform/posix/rendezvous_server.hpp"
#include "platform/posix/startup_marks.hpp"
#include "platform/posix/whole_file.hpp"
#include "text/failure_texts.hpp"
#include "text/texts.hpp"

namespace dorvatak::gtk {

namespace {

// A desktop entry is a few hundred bytes; anything far larger is not one of ours.
constexpr std::size_t desktop_file_limit = 64 * 1024;

class GtkBackend final : public desktop::Backend {
public:
    desktop::HandOverOutcome hand_over(const std::string& path, std::string_view message) override {
        return posix::hand_over(path, message);
    }
    bool listen(const std::string& path, desktop::HandOverListener on_message) override {
        return rendezvous_.listen(path, std::move(on_message));
    }
    void stop_listening() override { rendezvous_.stop(); }

    std::optional<std::string> runtime_directory() override { return posix::runtime_directory(); }
    bool make_private_directory(const std::string& path) override { return posix::make_private_directory(path); }
    std::optional<std::string> launch_token() override { return posix::launch_token(); }
    std::optional<std::string> current_directory() override { return posix::working_directory(); }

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

    desktop::EngineVersions engine_versions() override {
        const auto dotted = [](guint major, guint minor, guint micro) {
            return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
        };
        return {
            .engine = dotted(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()),
            .toolkit = dotted(gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()),
        };
    }

    void post(std::function<void()> task) override { invoke_on_main_loop(std::move(task)); }

    std::string config_directory(std::string_view id) override { return user_config_directory(id); }
    std::optional<std::string> read_file(const std::string& path) override { return read_small_file(path); }
    bool write_file_atomically(const std::string& path, std::string_view bytes) override {
        return posix::write_whole_file(path, bytes);
    }
    void remove_unfinished_writes(const std::string& path) override { posix::remove_unfinished_writes(path); }
    desktop::FileOutcome write_desktop_file(const std::string& path, std::string_view bytes) override {
        return posix::replace_whole_file(path, bytes, posix::Links::refused);
    }
    desktop::FileOutcome remove_desktop_file(const std::string& path) override {
        return posix::remove_regular_file(path);
    }
    std::optional<std::string> read_desktop_file(const std::string& path) override {
        return posix::read_regular_file(path, desktop_file_limit);
    }

    // Flatpak puts this file at the root of every sandbox it runs.
    bool sandboxed() override { return access("/.flatpak-info", F_OK) == 0; }
    void request_background(bool autostart, const std::vector<std::string>& command_line,
                            std::function<void(Result<Unit>)> done) override {
        gtk::request_background(autostart, command_line, std::string(text::text(text::Key::autostart_reason)),
                                std::move(done));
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
        // With the web inspector's server named in the environment, WebKitGTK connects to it
        // while GLib initializes the engine's first class, under GLib's lock of class
        // initialization. Finding a proxy for that connection makes GIO's proxy resolver, which
        // waits for the session bus; when a thread of dconf's (started by the toolkit's
        // settings) is opening the bus at that moment, it waits for the same lock, and the shell
        // hangs before it shows a window. Made first, before the toolkit starts any thread, the
        // resolver is there when the engine asks for it.
        if (g_getenv("WEBKIT_INSPECTOR_HTTP_SERVER") || g_getenv("WEBKIT_INSPECTOR_SERVER")) {
            g_proxy_resolver_get_default();
        }
        if (!gtk_init_check(nullptr, nullptr)) {
            return Result<Unit>::failure(std::string(text::failure_text(text::Failure::no_x11_display)));
        }
        posix::mark_startup("ui", "toolkit-ready");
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

    Result<desktop::ShortcutRegistration> register_shortcut(const shortcut::Shortcut& shortcut) override {
        auto registered = register_global_shortcut(shortcut);
        if (!registered) return Result<desktop::ShortcutRegistration>::failure(registered.error());
        desktop::ShortcutRegistration outcome;
        outcome.state = registered.value()->state();
        if (const auto& held = registered.value()->held_elsewhere()) outcome.detail = *held;
        shortcuts_.push_back(std::move(registered).value());
        posix::mark_startup("ui", "shortcut-registered");
        return outcome;
    }

    Result<Unit> start_notifications(std::string_view app_name) override {
        auto started = DesktopNotifications::start(std::string(app_name));
        if (!started) return Result<Unit>::failure(started.error());
        notifications_ = std::move(started).value();
        posix::mark_startup("ui", "notifications-started");
        return Unit{};
    }

    Result<desktop::MainWindowHandles> create_main_window(const desktop::MainWindowSetup& setup,
                                                          desktop::ShellEvents& events) override {
        if (session_)
            return Result<desktop::MainWindowHandles>::failure(
                std::string(text::failure_text(text::Failure::main_window_exists)));
        session_ = std::make_unique<MainWindowSession>(setup, events, shortcuts_, notifications_.get());
        posix::mark_startup("ui", "window-built");
        return desktop::MainWindowHandles{session_->app, session_->window};
    }

    void load(std::string_view address) override {
        posix::mark_startup("ui", "load-requested");
        if (session_) session_->engine.load_remote(session_->window.web_view(), std::string(address));
    }

    int run_loop() override {
        if (!session_) return 0;
        if (!session_->app.exit_requested()) g_main_loop_run(session_->loop.get());
        return session_->app.exit_status();
    }

    void end_page_processes() override {
        if (!session_) return;
        session_->navigation.close_popups();
        session_->window.close_inspector();
        webkit_web_view_terminate_web_process(session_->window.web_view());
    }

    void close_main_window() override { session_.reset(); }

private:
    posix::RendezvousServer rendezvous_;
    std::vector<std::unique_ptr<GlobalShortcut>> shortcuts_;
    std::unique_ptr<DesktopNotifications> notifications_;
    // Declared last: it points at the shortcuts and notifications, and goes first.
    std::unique_ptr<MainWindowSession> session_;
};

}  // namespace

std::unique_ptr<desktop::Backend> make_backend() {
    // The first thing the process does, while it has one thread.
    choose_render_path();
    return std::make_unique<GtkBackend>();
}

}  // namespace dorvatak::gtk
