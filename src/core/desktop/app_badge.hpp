#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dorvatak::desktop {

// The application's badge as a page sets it with the Badging API: nothing, a dot that says
// something waits without a number, or a count.
struct AppBadge {
    enum class Kind { none, dot, count };
    Kind kind = Kind::none;
    // Only for a count, and never 0: a count of 0 clears the badge.
    std::uint64_t count = 0;

    bool operator==(const AppBadge&) const = default;
};

// What the shell's icons show of the badge; the core decides every part of it.
struct BadgeLook {
    // The number a launcher shows on the application's icon; nothing hides the launcher's
    // count (a dot has no number to show there).
    std::optional<std::int64_t> launcher_count;
    // What is drawn onto the status icon and the window's icon: nothing leaves them plain,
    // an empty text draws a dot, any other text is drawn in a filled circle.
    std::optional<std::string> drawn;

    bool operator==(const BadgeLook&) const = default;
};

// Where the desktop shows the application's badge: the launcher, the shell's own status
// icon and the main window's icon, whichever of them this desktop has.
class BadgeDisplay {
public:
    virtual ~BadgeDisplay() = default;
    virtual void show_badge(const BadgeLook& look) = 0;
};

}  // namespace dorvatak::desktop
