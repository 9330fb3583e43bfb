#include "window/window_modes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fake_desktop.hpp"

namespace dorvatak {
namespace {

using fakes::FakeApplication;
using fakes::FakeWindow;
using Requests = std::vector<std::string>;

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::uint32_t uint_max = std::numeric_limits<std::uint32_t>::max();

struct ClampCase {
    const char* name;
    PhysicalRect work_area;
    PhysicalPosition position;
    std::optional<PhysicalPosition> expected;
};

std::vector<ClampCase> clamp_cases() {
    const PhysicalRect laptop{0, 50, 2880, 1750};
    const PhysicalRect left_of_primary{-1920, 0, 1920, 1080};
    return {
        {"above and right of the area", laptop, {2850, 20}, PhysicalPosition{2800, 50}},
        {"well inside", laptop, {100, 300}, std::nullopt},
        {"left of and below the area", laptop, {-500, 1900}, PhysicalPosition{0, 1740}},
        {"top-left corner of the range", laptop, {0, 50}, std::nullopt},
        {"bottom-right corner of the range", laptop, {2800, 1740}, std::nullopt},
        {"one past the bottom-right corner", laptop, {2801, 1741}, PhysicalPosition{2800, 1740}},
        {"one before the top-left corner", laptop, {-1, 49}, PhysicalPosition{0, 50}},
        {"only x out: y is sent unchanged", laptop, {5000, 300}, PhysicalPosition{2800, 300}},
        {"only y out: x is sent unchanged", laptop, {100, 0}, PhysicalPosition{100, 50}},
        {"monitor left of the primary: inside", left_of_primary, {-1000, 500}, std::nullopt},
        {"monitor left of the primary: past its right margin", left_of_primary, {-50, 500}, PhysicalPosition{-80, 500}},
        {"monitor left of the primary: beyond its left edge",
         left_of_primary,
         {-3000, -10},
         PhysicalPosition{-1920, 0}},
        // Work areas smaller than the margins: the range collapses to the left or top edge.
        {"area exactly as wide as the margin", {100, 0, 80, 1000}, {101, 10}, PhysicalPosition{100, 10}},
        {"narrow area, window inside it", {100, 0, 50, 1000}, {120, 10}, PhysicalPosition{100, 10}},
        {"narrow area, window on its left edge", {100, 0, 50, 1000}, {100, 10}, std::nullopt},
        {"narrow area, window left of it", {100, 0, 50, 1000}, {-5, 10}, PhysicalPosition{100, 10}},
        {"low area, window below it", {0, 200, 1000, 30}, {10, 900}, PhysicalPosition{10, 200}},
        {"empty area", {0, 0, 0, 0}, {10, -10}, PhysicalPosition{0, 0}},
        // Ends of the 32-bit ranges: nothing may wrap around.
        {"huge area at the low end",
         {int_min, int_min, uint_max, uint_max},
         {int_max, int_max},
         PhysicalPosition{int_max - 80, int_max - 60}},
        {"huge area at the high end",
         {int_max - 10, int_max - 10, uint_max, uint_max},
         {int_min, int_min},
         PhysicalPosition{int_max - 10, int_max - 10}},
        {"huge area at the high end, window at the end",
         {int_max - 10, int_max - 10, uint_max, uint_max},
         {int_max, int_max},
         std::nullopt},
        {"empty area at the low end", {int_min, int_min, 0, 0}, {int_max, int_max}, PhysicalPosition{int_min, int_min}},
        {"width above the signed range", {0, 0, 3'000'000'000u, 100}, {int_max, 10}, std::nullopt},
    };
}

TEST(ClampedPosition, Cases) {
    for (const auto& test : clamp_cases()) {
        SCOPED_TRACE(test.name);
        const auto result = window::clamped_position(test.position, test.work_area);
        ASSERT_EQ(result.has_value(), test.expected.has_value());
        if (result) {
            EXPECT_EQ(result->x, test.expected->x);
            EXPECT_EQ(result->y, test.expected->y);
        }
    }
}

class WindowModes : public ::testing::Test {
protected:
    WindowModes() : main(app.add_window("main")) {}

    FakeApplication app;
    FakeWindow& main;
};

TEST_F(WindowModes, ClampMainMovesIntoTheMonitorsWorkArea) {
    for (const auto& test : clamp_cases()) {
        SCOPED_TRACE(test.name);
        main.requests.clear();
        main.position = test.position;
        // The whole monitor is bigger than its work area; only the work area counts.
        main.monitor = Monitor{"DP-1", {test.work_area.x, int_min, uint_max, uint_max}, test.work_area, 2};
        window::clamp_main(app);
        if (!test.expected) {
            EXPECT_EQ(main.requests, Requests{});
            continue;
        }
        EXPECT_EQ(main.requests, (Requests{"set_outer_position(" + std::to_string(test.expected->x) + "," +
                                           std::to_string(test.expected->y) + ")"}));
    }
}

TEST_F(WindowModes, ClampMainWithoutAnAnswerDoesNothing) {
    const Monitor monitor{"DP-1", {0, 0, 2880, 1800}, {0, 50, 2880, 1750}, 2};

    main.position = PhysicalPosition{-500, 1900};
    main.monitor = std::nullopt;  // off every display
    window::clamp_main(app);
    EXPECT_EQ(main.requests, Requests{});

    main.position = std::nullopt;
    main.monitor = monitor;
    window::clamp_main(app);
    EXPECT_EQ(main.requests, Requests{});
}

TEST_F(WindowModes, ClampMainIsSteady) {
    main.position = PhysicalPosition{2850, 20};
    main.monitor = Monitor{"DP-1", {0, 0, 2880, 1800}, {0, 50, 2880, 1750}, 2};
    window::clamp_main(app);
    window::clamp_main(app);
    EXPECT_EQ(main.requests, Requests{"set_outer_position(2800,50)"});
}

TEST_F(WindowModes, CompactFromFullScreen) {
    main.fullscreen = true;
    main.position = PhysicalPosition{300, 200};
    window::compact_window(app, 360, 120);
    EXPECT_EQ(main.requests, (Requests{"set_fullscreen(off)", "set_min_content_size(none)", "set_decorations(off)",
                                       "set_always_on_top(on)", "set_content_size(360.0x120.0)"}));
    EXPECT_FALSE(main.fullscreen);
    EXPECT_FALSE(main.decorated);
    EXPECT_TRUE(main.always_on_top);
    EXPECT_EQ(main.position, (PhysicalPosition{300, 200}));
}

TEST_F(WindowModes, RestoreAppliesEveryStepWhateverTheState) {
    const Requests restore{"set_always_on_top(off)", "set_decorations(on)", "set_min_content_size(960.0x600.0)",
                           "set_content_size(1280.0x840.0)", "center"};

    // A window that was never compact, one in full screen, and one right after compact mode.
    window::restore_window(app);
    EXPECT_EQ(main.requests, restore);

    main.requests.clear();
    main.fullscreen = true;
    window::restore_window(app);
    EXPECT_EQ(main.requests, restore);
    EXPECT_TRUE(main.fullscreen);

    main.requests.clear();
    window::compact_window(app, 400, 300);
    main.requests.clear();
    window::restore_window(app);
    EXPECT_EQ(main.requests, restore);
    EXPECT_TRUE(main.decorated);
    EXPECT_FALSE(main.always_on_top);
    EXPECT_EQ(main.min_content_size, (LogicalSize{960, 600}));
    EXPECT_EQ(main.content_size, (LogicalSize{1280, 840}));
}

TEST_F(WindowModes, OnlyTheMainWindowIsTouched) {
    auto& other = app.add_window("other");
    other.position = PhysicalPosition{-500, 1900};
    other.monitor = Monitor{"DP-1", {0, 0, 2880, 1800}, {0, 50, 2880, 1750}, 2};
    app.remove_window("main");
    window::compact_window(app, 360, 120);
    window::restore_window(app);
    window::clamp_main(app);
    EXPECT_EQ(other.requests, Requests{});
}

}  // namespace
}  // namespace dorvatak
