#include "core/window/lifecycle.hpp"

#include "core/window/main_window.hpp"
#include "core/window/window_modes.hpp"

namespace dorvatak::window {

void show_and_focus(platform::Application& app, std::string_view label) {
    auto* window = app.window(label);
    if (window == nullptr) return;
    window->show();
    window->focus();
}

MainWindow prepare_main_window(platform::Application& app) {
    if (app.window(main_label) == nullptr) return MainWindow::absent;
    clamp_main(app);
    return MainWindow::present;
}

void close_to_background(platform::Window& main_window) {
    // Both requests go out on every close, in full screen or not: leaving full screen costs
    // nothing when the window is not in it, and the window then comes back as a normal one.
    main_window.set_fullscreen(false);
    main_window.hide();
}

void on_reopen(platform::Application& app) { show_and_focus(app, main_label); }

void on_second_launch(platform::Application& app, const std::vector<std::string>& /*arguments*/,
                      std::string_view /*working_directory*/) {
    // Windows may only be touched on the event loop's thread, the lookup included.
    app.post([&app] { show_and_focus(app, main_label); });
}

}  // namespace dorvatak::window
