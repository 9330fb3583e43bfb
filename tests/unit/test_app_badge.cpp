/*
 * Follows a badge from the page's request to the desktop: look_of turns it into a launcher count
 * and a drawn text, AppBadgeKeeper merges changes into delayed redraws, and may_set_badge decides
 * whose request counts. The keeper cases run without real waiting. The fake application holds
 * delayed tasks in app.timers until time_passes runs them, and shown() lists the looks that
 * reached the desktop, so the position of time_passes among the calls is what those cases depend
 * on.
 */
#include <gtest/gtest.h>

#include "badge/app_badge.hpp"
#include "config/app_config.hpp"
#include "fake_desktop.hpp"

namespace dorvatak {
namespace {

using desktop::AppBadge;
using desktop::BadgeLook;
using fakes::FakeApplication;
using Kind = AppBadge::Kind;

constexpr AppBadge count(std::uint64_t n) { return {Kind::count, n}; }
constexpr AppBadge dot{Kind::dot, 0};
constexpr AppBadge none{};

// The two halves of a look have separate limits: 99 is drawn as "99" and 100 as "99+", while the
// launcher count stays exact up to the largest signed 64-bit value. A count of 0 looks the same as
// no badge, but a dot has an empty drawn text and no launcher count.
TEST(BadgeLook, EachBadgeHasItsLauncherCountAndItsDrawnText) {
    struct Row {
        AppBadge badge;
        BadgeLook look;
    };
    const Row rows[] = {
        {none, {}},
        {count(0), {}},
        {dot, {std::nullopt, ""}},
        {count(1), {1, "1"}},
        {count(99), {99, "99"}},
        {count(100), {100, "99+"}},
        {count(9007199254740991ULL), {9007199254740991LL, "99+"}},
        // More than the launcher's signed count holds: it shows the largest it can.
        {count(18446744073709551615ULL), {9223372036854775807LL, "99+"}},
    };
    for (const auto& row : rows) {
        const BadgeLook look = badge::look_of(row.badge);
        EXPECT_EQ(look.launcher_count, row.look.launcher_count) << row.badge.count;
        EXPECT_EQ(look.drawn, row.look.drawn) << row.badge.count;
    }
}

struct BadgeKeeper : ::testing::Test {
    BadgeKeeper() { app.has_timers = true; }
    // The list is moved out before its tasks run, so a task that starts a new timer adds to
    // app.timers without disturbing the loop, and that timer waits for the next call.
    void time_passes() {
        auto waiting = std::move(app.timers);
        app.timers.clear();
        for (auto& [delay, task] : waiting) task();
    }
    const std::vector<BadgeLook>& shown() const { return app.badges.shown; }

    FakeApplication app;
    badge::AppBadgeKeeper keeper;
};

TEST_F(BadgeKeeper, ABurstOfChangesIsDrawnOnceWithTheLastOfThem) {
    // The first set starts the wait and the other 999 replace the wanted badge, so the single
    // redraw shows 1000, drawn as "99+".
    for (std::uint64_t n = 1; n <= 1000; ++n) keeper.set(app, count(n));
    ASSERT_EQ(app.timers.size(), 1U) << "one redraw waits for the whole burst";
    EXPECT_EQ(app.timers[0].first, badge::redraw_delay);
    EXPECT_TRUE(shown().empty()) << "nothing is drawn before the wait";
    time_passes();
    ASSERT_EQ(shown().size(), 1U);
    EXPECT_EQ(shown()[0].drawn, "99+");
    EXPECT_EQ(shown()[0].launcher_count, 1000);
    keeper.set(app, count(3));
    EXPECT_EQ(app.timers.size(), 1U) << "the next change waits again";
}

TEST_F(BadgeKeeper, ABurstThatEndsWhereItBeganDrawsNothing) {
    keeper.set(app, count(5));
    time_passes();
    keeper.set(app, count(6));
    // The redraw finds 5 wanted and 5 already drawn, so the passing 6 leaves no trace and the list
    // stays at one look.
    keeper.set(app, count(5));
    time_passes();
    EXPECT_EQ(shown().size(), 1U);
    keeper.set(app, none);
    time_passes();
    ASSERT_EQ(shown().size(), 2U);
    EXPECT_EQ(shown()[1], BadgeLook{});
}

TEST_F(BadgeKeeper, ClearingABadgeThatNeverShowedTellsTheDesktopNothing) {
    // Zero has the look of no badge, which is also where the desktop starts, so neither the redraw
    // nor the exit has a difference to report.
    keeper.set(app, count(0));
    keeper.page_replaced(app);
    time_passes();
    keeper.exiting(app);
    EXPECT_TRUE(shown().empty());
}

TEST_F(BadgeKeeper, AReplacedPageLosesItsBadgeUnlessTheNextDocumentSetsItAgain) {
    keeper.set(app, count(4));
    time_passes();
    // A reload: the old document's badge goes, and the new one sets it before the redraw.
    keeper.page_replaced(app);
    keeper.set(app, count(4));
    time_passes();
    EXPECT_EQ(shown().size(), 1U) << "no flicker for a reload that sets the same badge";
    keeper.page_replaced(app);
    time_passes();
    ASSERT_EQ(shown().size(), 2U);
    EXPECT_EQ(shown()[1], BadgeLook{});
    EXPECT_EQ(keeper.wanted(), none);
}

TEST_F(BadgeKeeper, ExitClearsTheBadgeAtOnceAndAWaitingRedrawChangesNothingAfter) {
    keeper.set(app, dot);
    time_passes();
    keeper.set(app, count(7));
    // The timer started for 7 is still in app.timers here; when time_passes runs it later, it must
    // not bring the badge back.
    keeper.exiting(app);
    ASSERT_EQ(shown().size(), 2U);
    EXPECT_EQ(shown()[1], BadgeLook{}) << "cleared without waiting";
    time_passes();
    EXPECT_EQ(shown().size(), 2U);
}

TEST_F(BadgeKeeper, ADesktopWithoutTimersDrawsEachChangeAsItComes) {
    app.has_timers = false;
    keeper.set(app, count(2));
    keeper.set(app, dot);
    EXPECT_TRUE(app.timers.empty());
    ASSERT_EQ(shown().size(), 2U);
    EXPECT_EQ(shown()[1].drawn, "");
}

TEST_F(BadgeKeeper, AWaitingRedrawOfAKeeperThatHasGoneDoesNothing) {
    {
        // The inner scope destroys the keeper while its task stays in app.timers, so the task must
        // notice that its keeper is gone before using it.
        badge::AppBadgeKeeper gone;
        gone.set(app, count(1));
    }
    time_passes();
    EXPECT_TRUE(shown().empty());
}

TEST(BadgeSender, OnlyTheApplicationsOwnDocumentInTheMainWindowSetsTheBadge) {
    const navigation::AppScope scope("https://app.example", config::local_origin, {"https://login.example"});
    struct Row {
        desktop::PageSender sender;
        bool allowed;
    };
    const Row rows[] = {
        {{"https://app.example/inbox", "main", "main", "https://app.example/"}, true},
        {{"dorvatak://localhost/index.html", "main", "main", "dorvatak://localhost/index.html"}, true},
        // A trusted sign-in site the main window shows is not the application.
        {{"https://login.example/", "main", "main", "https://login.example/"}, false},
        {{"https://evil.example/", "main", "main", "https://evil.example/"}, false},
        // The application's document after another site replaced it on screen.
        {{"https://app.example/", "main", "main", "https://evil.example/"}, false},
        {{"https://app.example/", "popup-1", "popup-1", "https://app.example/"}, false},
        {{"https://app.example/", "main", "other", "https://app.example/"}, false},
        {{"", "main", "main", "https://app.example/"}, false},
    };
    // Both the sender's page_url and its committed_url must belong to the application, and both
    // labels must be "main"; a single mismatch refuses the badge.
    for (const auto& row : rows) {
        EXPECT_EQ(badge::may_set_badge(row.sender, scope), row.allowed)
            << row.sender.page_url << " in " << row.sender.window_label << " over " << row.sender.committed_url;
    }
}

}  // namespace
}  // namespace dorvatak
