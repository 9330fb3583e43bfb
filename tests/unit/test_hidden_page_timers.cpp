#include <gtest/gtest.h>

#include "fake_platform.hpp"
#include "window/hidden_page_timers.hpp"

namespace dorvatak {
namespace {

using desktop::TimerThrottling;
using fakes::FakeApplication;
using fakes::FakeViewControls;
using Throttlings = std::vector<TimerThrottling>;

struct HiddenPage : ::testing::Test {
    HiddenPage() { app.has_timers = true; }
    void hide() { timers.visibility_changed(app, controls, false); }
    void show() { timers.visibility_changed(app, controls, true); }

    FakeApplication app;
    FakeViewControls& controls = app.add_view_controls("main");
    window::HiddenPageTimers timers;
};

TEST_F(HiddenPage, StrongThrottlingComesFiveMinutesAfterTheWindowWentAndGoesTheMomentItShows) {
    hide();
    ASSERT_EQ(app.timed.size(), 1U);
    EXPECT_EQ(app.timed[0].delay, std::chrono::minutes(5));
    EXPECT_TRUE(controls.throttlings.empty()) << "nothing changes before the five minutes";
    app.run_timed();
    EXPECT_EQ(controls.throttlings, Throttlings{TimerThrottling::strong});
    show();
    EXPECT_EQ(controls.throttlings, (Throttlings{TimerThrottling::strong, TimerThrottling::usual}));
    EXPECT_TRUE(app.timed.empty()) << "showing waits for nothing";
}

TEST_F(HiddenPage, AWindowBackWithinTheFiveMinutesKeepsTheUsualThrottling) {
    hide();
    show();
    app.run_timed();
    EXPECT_TRUE(controls.throttlings.empty());
    EXPECT_EQ(timers.throttling(), TimerThrottling::usual);
}

TEST_F(HiddenPage, OnlyTheLatestHidingCountsAndRepeatsChangeNothing) {
    hide();
    hide();
    EXPECT_EQ(app.timed.size(), 1U) << "a repeated report starts no second wait";
    show();
    show();
    hide();
    ASSERT_EQ(app.timed.size(), 2U);
    // The first wait belongs to a hiding that ended; it must not throttle the second one early.
    auto first = std::move(app.timed[0].task);
    first();
    EXPECT_TRUE(controls.throttlings.empty());
    app.timed[1].task();
    EXPECT_EQ(controls.throttlings, Throttlings{TimerThrottling::strong});
}

TEST_F(HiddenPage, AWindowGoneWhenTheTimeComesIsLeftAlone) {
    hide();
    app.remove_view_controls("main");
    app.run_timed();
    EXPECT_EQ(timers.throttling(), TimerThrottling::usual);
}

TEST(HiddenPageTimersLifetime, ATimerThatOutlivesThePolicyDoesNothing) {
    FakeApplication app;
    app.has_timers = true;
    FakeViewControls& controls = app.add_view_controls("main");
    {
        window::HiddenPageTimers timers;
        timers.visibility_changed(app, controls, false);
    }
    app.run_timed();
    EXPECT_TRUE(controls.throttlings.empty());
}

}  // namespace
}  // namespace dorvatak
