#include "badge/app_badge.hpp"

#include <limits>
#include <string>

#include "policy/page_origin.hpp"
#include "window/main_window.hpp"

namespace dorvatak::badge {

bool may_set_badge(const desktop::PageSender& sender, const navigation::AppScope& scope) {
    if (sender.window_label != window::main_label || sender.webview_label != window::main_label) return false;
    const std::string judged = policy::judged_sender_address(sender.page_url, sender.committed_url);
    return !judged.empty() && scope.contains(judged);
}

desktop::BadgeLook look_of(const desktop::AppBadge& badge) {
    using Kind = desktop::AppBadge::Kind;
    switch (badge.kind) {
    case Kind::none: return {};
    case Kind::dot: return {.launcher_count = std::nullopt, .drawn = std::string()};
    case Kind::count: break;
    }
    if (badge.count == 0) return {};
    // The launcher's count is a signed 64-bit number; a page may set up to 2^53 - 1.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const auto launcher = static_cast<std::int64_t>(badge.count < largest ? badge.count : largest);
    std::string drawn =
        badge.count > highest_drawn_count ? std::to_string(highest_drawn_count) + "+" : std::to_string(badge.count);
    return {.launcher_count = launcher, .drawn = std::move(drawn)};
}

void AppBadgeKeeper::set(desktop::Application& app, const desktop::AppBadge& badge) {
    wanted_ = badge.kind == desktop::AppBadge::Kind::count && badge.count == 0 ? desktop::AppBadge{} : badge;
    if (redraw_pending_) return;
    // A desktop without timers draws each change as it comes.
    if (!app.facts().timers) return show(app);
    redraw_pending_ = true;
    // The application outlives the loop's tasks, which end with it.
    app.post_after(delay_, [this, alive = alive_.watcher(), &app] {
        if (alive.expired()) return;
        redraw_pending_ = false;
        show(app);
    });
}

void AppBadgeKeeper::exiting(desktop::Application& app) {
    wanted_ = {};
    redraw_pending_ = false;
    show(app);
}

void AppBadgeKeeper::show(desktop::Application& app) {
    const desktop::BadgeLook look = look_of(wanted_);
    // Nothing to tell a desktop that never showed a badge, nor one that shows this already.
    if (shown_ ? *shown_ == look : look == desktop::BadgeLook{}) return;
    shown_ = look;
    app.badge_display().show_badge(look);
}

}  // namespace dorvatak::badge
