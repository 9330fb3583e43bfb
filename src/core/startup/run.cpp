#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/config/app_config.hpp"
#include "core/shortcut/shortcut.hpp"
#include "core/single_instance/hand_over_message.hpp"
#include "core/startup/context_worker.hpp"
#include "core/startup/shell.hpp"
#include "core/window/lifecycle.hpp"

namespace dorvatak {

namespace {

constexpr int startup_failure_status = 101;
constexpr std::string_view focus_shortcut = "ctrl+alt+p";

int fail(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return startup_failure_status;
}

std::string build_failure(const std::string& error) { return "DorvaTak masaüstü derlenemedi: " + error; }

}  // namespace

int run_shell(platform::Backend& backend) {
    // The focus shortcut is fixed when the shell is built; a text that does not parse is a
    // broken build and stops start-up before anything else happens.
    auto focus = shortcut::parse_shortcut(focus_shortcut);
    if (!focus) return fail("geçerli kısayol: " + focus.error());

    auto built = build_app_context_on_worker();
    if (!built) return fail(built.error());
    const AppContext context = std::move(built).value();
    const auto& package = context.config.package;

    // Building the application sets the services up in the order they were registered:
    // the single-instance guard first. A second copy hands its command line over and ends
    // here, before any window, tray icon or shortcut exists.
    const std::string socket_path = config::single_instance_socket_path(package.bundle_identifier);
    const auto message =
        single_instance::encode_hand_over(backend.current_directory().value_or(""), backend.command_line());
    const auto outcome = backend.hand_over(socket_path, message);
    if (outcome == platform::HandOverOutcome::delivered) return 0;

    window_state::WindowStateService window_state;
    Shell shell(context, backend, backend.config_directory(package.bundle_identifier) + "/" +
                                      std::string(window_state::state_file_name),
                window_state);
    if (outcome == platform::HandOverOutcome::nobody_listening) {
        // The listener runs on a worker: it only decodes and posts to the event loop.
        backend.listen(socket_path, [&backend, &shell](std::string bytes) {
            auto hand_over = single_instance::decode_hand_over(bytes);
            if (!hand_over) return;
            backend.post([&shell, hand_over = std::move(*hand_over)] {
                shell.second_launch(hand_over.arguments, hand_over.working_directory);
            });
        });
    }
    const auto fail_after_listening = [&](const std::string& text) {
        backend.stop_listening();
        return fail(text);
    };

    shell.first_launch(backend.command_line());
    if (auto text = backend.read_file(shell.state_file_path())) window_state.load(*text);

    if (auto display = backend.open_display(); !display) return fail_after_listening(build_failure(display.error()));
    if (auto registered = backend.register_shortcut(focus.value()); !registered) {
        return fail_after_listening(build_failure(registered.error()));
    }
    if (auto notifications = backend.start_notifications(package.product_name); !notifications) {
        return fail_after_listening(build_failure(notifications.error()));
    }

    return backend.run(context, shell);
}

void run() { std::exit(run_shell(*platform::make_backend())); }

}  // namespace dorvatak
