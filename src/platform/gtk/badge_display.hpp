#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "desktop/app_badge.hpp"

namespace dorvatak::gtk {

// Shows the application's badge where this desktop can: the launcher's count through the
// Unity launcher API on the session bus (Ubuntu's dock, Dash to Dock, KDE's task manager,
// Plank), and the drawn badge on the icons `draw` is handed to (the shell's status icon and
// the main window's icon).
class GtkBadgeDisplay final : public desktop::BadgeDisplay {
public:
    explicit GtkBadgeDisplay(std::function<void(const std::optional<std::string>& drawn)> draw)
        : draw_(std::move(draw)) {}

    // The desktop entry (without ".desktop") that launchers know the application by.
    void present_as(std::string desktop_entry) { desktop_entry_ = std::move(desktop_entry); }
    void show_badge(const desktop::BadgeLook& look) override;
    // What the icons show now, for an icon made after the badge was set.
    const std::optional<std::string>& drawn() const { return drawn_; }

private:
    std::function<void(const std::optional<std::string>&)> draw_;
    std::string desktop_entry_;
    std::optional<std::string> drawn_;
};

}  // namespace dorvatak::gtk
