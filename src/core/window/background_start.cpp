#include "window/background_start.hpp"

#include "window/main_window.hpp"

namespace dorvatak::window {

namespace {

bool panel_shows_icon(desktop::Application& app) {
    return app.facts().status_icon_host != desktop::StatusIconHost::none;
}

}  // namespace

void BackgroundStart::begin(desktop::Application& app) {
    stage_ = Stage::waiting;
    if (panel_shows_icon(app)) {
        stage_ = Stage::hidden;
        return;
    }
    app.post_after(panel_wait, [this, &app, alive = alive_.watcher()] {
        if (alive.expired() || stage_ != Stage::waiting) return;
        settle(app);
    });
}

void BackgroundStart::desktop_changed(desktop::Application& app) {
    if (stage_ == Stage::waiting) {
        if (panel_shows_icon(app)) stage_ = Stage::hidden;
        return;
    }
    if (stage_ == Stage::hidden || stage_ == Stage::minimized) settle(app);
}

void BackgroundStart::window_shown() {
    if (stage_ != Stage::off) stage_ = Stage::over;
}

void BackgroundStart::settle(desktop::Application& app) {
    desktop::Window* window = app.window(main_label);
    if (!window) return;
    if (panel_shows_icon(app)) {
        // Only a window the start itself minimized is taken off the task bar; one the
        // user restored is theirs.
        if (stage_ == Stage::minimized && window->is_minimized()) window->hide();
        stage_ = Stage::hidden;
        return;
    }
    if (stage_ == Stage::minimized) return;
    // Minimized before it maps, the window goes straight to the task bar without
    // showing itself.
    window->minimize();
    window->show();
    stage_ = Stage::minimized;
}

}  // namespace dorvatak::window
