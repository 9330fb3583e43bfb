/*
 * Checks when the page of a hidden window gets strong timer throttling. Hiding posts one
 * five-minute wait with the fake desktop; when it fires, strong throttling is requested unless the
 * window has been shown again or removed in the meantime. Showing restores the usual throttling at
 * once. The tests run the posted tasks by hand, so no real time passes.
 */
#include <gtest/gtest.h>

#include "fake_desktop.hpp"
#include "window/hidden_page_timers.hpp"

namespace dorvatak {
namespace {

using fakes::FakeApplication;
using Requests = std::vector<std::string>;

struct HiddenPage : ::testing::Test {
    HiddenPage() {
        app.has_timers = true;
        app.add_window("main");
    }
    void hide() { timers.visibility_changed(app, app.controls, false); }
    void show() { timers.visibility_changed(app, app.controls, true); }
    // Fires the waits posted so far, as if their time had come.
    void time_passes() {
        // The list is emptied before the tasks run, so a task that posts another wait adds to a
        // fresh list instead of changing the one being walked.
        auto waiting = std::move(app.timers);
        app.timers.clear();
        for (auto& [delay, task] : waiting) task();
    }

    FakeApplication app;
    window::HiddenPageTimers timers;
};

TEST_F(HiddenPage, StrongThrottlingComesFiveMinutesAfterTheWindowWentAndGoesTheMomentItShows) {
    hide();
    ASSERT_EQ(app.timers.size(), 1U);
    EXPECT_EQ(app.timers[0].first, std::chrono::minutes(5));
    EXPECT_TRUE(app.controls.requests.empty()) << "nothing changes before the five minutes";
    time_passes();
    EXPECT_EQ(app.controls.requests, Requests{"timers(strong)"});
    show();
    EXPECT_EQ(app.controls.requests, (Requests{"timers(strong)", "timers(usual)"}));
    EXPECT_TRUE(app.timers.empty()) << "showing waits for nothing";
}

TEST_F(HiddenPage, AWindowBackWithinTheFiveMinutesKeepsTheUsualThrottling) {
    hide();
    show();
    // Showing the window does not withdraw the posted wait. It still runs here and has to notice
    // that its hiding is over.
    time_passes();
    EXPECT_TRUE(app.controls.requests.empty());
    EXPECT_EQ(timers.throttling(), desktop::TimerThrottling::usual);
}

TEST_F(HiddenPage, OnlyTheLatestHidingCountsAndRepeatsChangeNothing) {
    hide();
    hide();
    EXPECT_EQ(app.timers.size(), 1U) << "a repeated report starts no second wait";
    show();
    show();
    hide();
    ASSERT_EQ(app.timers.size(), 2U);
    // The first wait belongs to a hiding that ended; it must not throttle the second one early.
    auto first = std::move(app.timers[0].second);
    first();
    EXPECT_TRUE(app.controls.requests.empty());
    app.timers[1].second();
    EXPECT_EQ(app.controls.requests, Requests{"timers(strong)"});
}

TEST_F(HiddenPage, AWindowGoneWhenTheTimeComesIsLeftAlone) {
    hide();
    // The wait stays posted after the window is removed, so the task must look the window up when
    // it fires.
    app.remove_window("main");
    time_passes();
    EXPECT_EQ(timers.throttling(), desktop::TimerThrottling::usual);
}

TEST(HiddenPageTimersLifetime, ATimerThatOutlivesThePolicyDoesNothing) {
    FakeApplication app;
    app.has_timers = true;
    app.add_window("main");
    {
        window::HiddenPageTimers timers;
        timers.visibility_changed(app, app.controls, false);
    }
    // The policy was destroyed at the end of the inner block while its task stayed with the
    // desktop, so the task must detect this before using any of the policy's state.
    for (auto& [delay, task] : app.timers) task();
    EXPECT_TRUE(app.controls.requests.empty());
}

// Unlike the fixture, has_timers is left unset here. Without a wait, throttling must not become
// strong immediately instead.
TEST(HiddenPageTimersLifetime, ADesktopWithoutTimersKeepsTheUsualThrottling) {
    FakeApplication app;
    app.add_window("main");
    window::HiddenPageTimers timers;
    timers.visibility_changed(app, app.controls, false);
    EXPECT_TRUE(app.timers.empty()) << "no wait is asked of a desktop that has no timers";
    EXPECT_EQ(timers.throttling(), desktop::TimerThrottling::usual);
}

}  // namespace
}  // namespace dorvatak
