/*
 * Creates the shell's status icon and routes menu choices to the main window or to application
 * exit. No pointer to the icon is kept here: later queries and changes look it up by tray_id, the
 * id it was created with. The menu entries likewise carry the ids that the choice handler
 * compares.
 */
#include "tray/tray_menu.hpp"

#include <string>

#include "text/texts.hpp"
#include "window/lifecycle.hpp"
#include "window/main_window.hpp"

namespace dorvatak::tray {

namespace {

constexpr int quit_status = 0;

}  // namespace

TraySetup setup_tray(desktop::Application& app) {
    const Icon* icon = app.default_window_icon();
    if (icon == nullptr) return {TraySetup::Outcome::no_icon, {}};

    desktop::TrayDescription description;
    description.id = std::string(tray_id);
    description.icon = *icon;
    description.tooltip = std::string(text::text(text::Key::shell_name));
    description.menu = {
        {.id = std::string(show_item_id), .text = std::string(text::text(text::Key::tray_show))},
        {.id = std::string(quit_item_id), .text = std::string(text::text(text::Key::tray_quit))},
    };
    if (auto created = app.create_tray(std::move(description)); !created) {
        return {TraySetup::Outcome::refused, created.error()};
    }
    return {};
}

void handle_menu_item(desktop::Application& app, std::string_view item_id) {
    if (item_id == show_item_id) {
        window::show_and_focus(app, window::main_label);
        return;
    }
    // Other ids fall through without effect, since choices from other menus arrive here too.
    if (item_id == quit_item_id) app.request_exit(quit_status);
}

bool status_icon_shown(desktop::Application& app) {
    const auto* icon = app.tray(tray_id);
    // An icon can exist without being displayed, so both conditions are tested.
    return icon != nullptr && icon->shown_by_desktop();
}

void set_tray_title(desktop::Application& app, std::string_view text) {
    auto* icon = app.tray(tray_id);
    if (icon == nullptr) return;
    icon->set_title(text);
    icon->set_tooltip(text);
}

}  // namespace dorvatak::tray
