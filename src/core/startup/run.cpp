#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "config/app_config.hpp"
#include "config/levers.hpp"
#include "policy/web_notifications.hpp"
#include "shortcut/shortcut.hpp"
#include "single_instance/hand_over_message.hpp"
#include "single_instance/rendezvous_location.hpp"
#include "startup/command_line.hpp"
#include "startup/context_worker.hpp"
#include "startup/shell.hpp"
#include "startup/version_report.hpp"
#include "text/texts.hpp"
#include "window/lifecycle.hpp"

namespace dorvatak {

namespace {

constexpr int startup_failure_status = 101;
constexpr std::string_view focus_shortcut = "ctrl+alt+p";

int fail(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return startup_failure_status;
}

std::string build_failure(const std::string& error) { return text::filled(text::Key::startup_build_failed, {error}); }

desktop::MainWindowSetup main_window_setup(const AppContext& context, Shell& shell) {
    const auto& config = context.config;
    return desktop::MainWindowSetup{
        .window = config.main_window,
        .default_icon = config.default_window_icon,
        .app_origin = config.app_origin,
        .scope = shell.scope(),
        .navigation = shell.navigation(),
        .downloads = shell.downloads(),
        .bundle_identifier = std::string(config.package.bundle_identifier),
        .test_cert_pem = std::string(config.test_cert_pem),
        .pages = context.pages,
        .web_notification_origins = policy::web_notification_origins(config.app_origin),
        .notification_open_label = std::string(text::text(text::Key::notification_open)),
        .presence = config::presence_watch([](const char* name) { return std::getenv(name); }),
    };
}

// The main window's life, from its creation to the status the process ends with.
int run_main_window(desktop::Backend& backend, const AppContext& context, Shell& shell) {
    const auto setup = main_window_setup(context, shell);
    auto created = backend.create_main_window(setup, shell);
    if (!created) {
        backend.stop_listening();
        return fail(build_failure(created.error()));
    }
    auto [app, window] = created.value();
    const auto& window_config = context.config.main_window;
    // A dark desktop's page is dark from its first paint, not light for a moment.
    shell.before_first_load(app);
    // Before the first load, so that the first document reads its desktop from its first
    // script on.
    shell.publish_desktop(app);
    // The first load starts before anything else can delay it: the configured address,
    // unless the command line named a place inside the application.
    backend.load(shell.launch_address().value_or(window_config.url));

    shell.window_created(app, window);
    // The window is created visible; a saved state never hides it, a start in the
    // background keeps it out of sight.
    if (window_config.visible && !window.is_visible() && !shell.starts_in_background()) {
        window.show();
        if (window_config.focus) window.focus();
    }

    int status = startup_failure_status;
    if (shell.setup(app)) {
        status = backend.run_loop();
        shell.exiting(app);
        backend.end_page_processes();
    }
    backend.close_main_window();
    return status;
}

}  // namespace

int run_shell(desktop::Backend& backend) {
    // Answered here and now, before the rendezvous and with no display: it tells what this
    // installation runs (a running copy may be an older shell, or have loaded the engine
    // before its last update), and needs no desktop to say it.
    if (launch_request(backend.command_line()) == LaunchRequest::version) {
        const std::string report = version_report(config::PackageInfo{}.version, backend.engine_versions());
        // Output that cannot be written (a closed pipe, a full disk) is not a success.
        const bool written = std::fputs(report.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        return written ? 0 : startup_failure_status;
    }
    // The focus shortcut is fixed when the shell is built; a text that does not parse is a
    // broken build and stops start-up before anything else happens.
    auto focus = shortcut::parse_shortcut(focus_shortcut);
    if (!focus) return fail(text::filled(text::Key::startup_shortcut_invalid, {focus.error()}));

    auto built = build_app_context_on_worker();
    if (!built) return fail(built.error());
    const AppContext context = std::move(built).value();
    const auto& package = context.config.package;

    // Building the application sets the services up in the order they were registered:
    // the single-instance guard first. A second copy hands its command line over and ends
    // here, before any window, tray icon or shortcut exists.
    const std::string socket_path = single_instance::rendezvous_socket_path(
        backend.runtime_directory(), package.bundle_identifier,
        [&backend](const std::string& path) { return backend.make_private_directory(path); });
    const auto arguments = backend.command_line();
    // The running copy completes this launch's feedback and raises its window with the id.
    const auto message = single_instance::encode_hand_over(backend.current_directory().value_or(""), arguments,
                                                           backend.launch_token().value_or(""));
    const auto outcome = backend.hand_over(socket_path, message);
    if (outcome == desktop::HandOverOutcome::delivered) return 0;
    // A running copy took the launch but has not acted on it: it still may, so a copy of
    // our own beside it would act on the launch twice, sharing the first one's data.
    if (outcome == desktop::HandOverOutcome::unanswered) {
        return fail(std::string(text::text(text::Key::second_launch_unanswered)));
    }
    // Asked to quit a copy that is not running: there is nothing to do, and nothing starts;
    // only a launcher's feedback for this launch is ended, which would otherwise spin on.
    if (launch_request(arguments) == LaunchRequest::quit) {
        if (backend.launch_token()) backend.complete_own_launch();
        return 0;
    }

    window_state::WindowStateService window_state;
    Shell shell(context, backend,
                backend.config_directory(package.bundle_identifier) + "/" + std::string(window_state::state_file_name),
                window_state);
    if (outcome == desktop::HandOverOutcome::nobody_listening) {
        // The listener runs on a worker: it only decodes and posts to the event loop. The
        // second copy hears that its launch was acted on once the loop has done so; a
        // message that does not read is dropped, and its copy hears that it was not.
        backend.listen(socket_path, [&backend, &shell](const std::string& bytes, std::function<void()> acted_on) {
            auto hand_over = single_instance::decode_hand_over(bytes);
            if (!hand_over) return;
            backend.post([&shell, hand_over = std::move(*hand_over), acted_on = std::move(acted_on)] {
                shell.second_launch(hand_over.arguments, hand_over.working_directory, hand_over.launch_token);
                acted_on();
            });
        });
    }
    const auto fail_after_listening = [&](const std::string& text) {
        backend.stop_listening();
        return fail(text);
    };

    shell.first_launch(backend.command_line());
    // A write killed half-way (a crash, SIGKILL, a power cut) can leave its temporary file
    // beside the shell's own; nothing else would ever remove it.
    const std::string preferences_path =
        backend.config_directory(package.bundle_identifier) + "/" + std::string(preferences::file_name);
    backend.remove_unfinished_writes(shell.state_file_path());
    backend.remove_unfinished_writes(preferences_path);
    if (auto text = backend.read_file(shell.state_file_path())) window_state.load(*text);
    {
        std::string path = preferences_path;
        const auto text = backend.read_file(path);
        shell.load_preferences(std::move(path), text ? &*text : nullptr);
    }

    if (auto display = backend.open_display(); !display) return fail_after_listening(build_failure(display.error()));
    auto registered = backend.register_shortcut(focus.value());
    if (!registered) return fail_after_listening(build_failure(registered.error()));
    // Another program holding the combination is no reason to refuse the user the shell.
    shell.shortcut_registered(registered.value().state);
    if (registered.value().state == desktop::ShortcutRegistration::State::held_elsewhere) {
        shell.shortcut_held_elsewhere(registered.value().detail);
    }
    if (auto notifications = backend.start_notifications(package.product_name); !notifications) {
        return fail_after_listening(build_failure(notifications.error()));
    }

    return run_main_window(backend, context, shell);
}

}  // namespace dorvatak
