#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "desktop/app_badge.hpp"
#include "desktop/application.hpp"
#include "desktop/backend.hpp"
#include "liveness.hpp"
#include "navigation/app_scope.hpp"

namespace dorvatak::badge {

// How long a change of the badge waits before it is drawn: a page that counts a burst of
// messages one by one (a thousand calls in a second) then costs at most four redraws of the
// icons and four signals to the launcher, and a single change still shows well before anyone
// looks for it.
inline constexpr std::chrono::milliseconds redraw_delay{250};

// The highest count drawn as a number; above it the icons read "99+", as mail and chat
// applications draw it, since a wider text is no longer legible at a panel's size.
inline constexpr std::uint64_t highest_drawn_count = 99;

// Whether `sender` speaks for the application: the application's own document, or the
// shell's embedded page, on screen in the main window. The Badging API's calls of every
// other document (a site the main window shows, a document that has been replaced) resolve
// as well, and change nothing.
bool may_set_badge(const desktop::PageSender& sender, const navigation::AppScope& scope);

// What the icons show for `badge`.
desktop::BadgeLook look_of(const desktop::AppBadge& badge);

// The application's badge: what the page set last, and what the desktop shows of it. Changes
// are drawn after `redraw_delay`, once for any number of them; the badge goes when the page
// is replaced (the next document sets it again, as in a browser) and at exit, so that no
// launcher keeps a count of a shell that has gone.
class AppBadgeKeeper {
public:
    explicit AppBadgeKeeper(std::chrono::milliseconds delay = redraw_delay) : delay_(delay) {}
    AppBadgeKeeper(const AppBadgeKeeper&) = delete;
    AppBadgeKeeper& operator=(const AppBadgeKeeper&) = delete;

    // The page set (or cleared) the badge.
    void set(desktop::Application& app, const desktop::AppBadge& badge);
    // The page that set the badge has gone; it is cleared with the same delay, so that a
    // reload whose new document sets it again shows no flicker.
    void page_replaced(desktop::Application& app) { set(app, {}); }
    // The shell is ending: the badge is cleared now, if anything shows it.
    void exiting(desktop::Application& app);

    const desktop::AppBadge& wanted() const { return wanted_; }

private:
    void show(desktop::Application& app);

    std::chrono::milliseconds delay_;
    desktop::AppBadge wanted_;
    // What the desktop was last told; nothing before the first time.
    std::optional<desktop::BadgeLook> shown_;
    bool redraw_pending_ = false;
    Liveness alive_;
};

}  // namespace dorvatak::badge
