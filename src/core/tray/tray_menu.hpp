#pragma once

#include <string_view>

#include "desktop/application.hpp"
#include "result.hpp"

namespace dorvatak::tray {

inline constexpr std::string_view tray_id = "dorvatak-tray";
inline constexpr std::string_view show_item_id = "show";
inline constexpr std::string_view quit_item_id = "quit";

// What became of the status icon at setup.
struct TraySetup {
    enum class Outcome { created, no_icon, refused };
    Outcome outcome = Outcome::created;
    std::string detail;  // the backend's own text, when it refused to create the icon

    bool ok() const { return outcome == Outcome::created; }
};

// The tray step of the setup routine: puts the status icon with its two-item menu into the
// panel. Fails when the application has no default window icon, or when the backend cannot
// create the icon.
TraySetup setup_tray(desktop::Application& app);

// Every menu activation of the application, from the tray menu or any other: the item's
// identifier alone decides.
void handle_menu_item(desktop::Application& app, std::string_view item_id);

// Whether a panel or system tray shows the shell's status icon now.
bool status_icon_shown(desktop::Application& app);

// Writes `text` beside the status icon and makes it the tooltip too, unchanged.
void set_tray_title(desktop::Application& app, std::string_view text);

}  // namespace dorvatak::tray
