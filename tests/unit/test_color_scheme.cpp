#include <gtest/gtest.h>

#include "fake_desktop.hpp"
#include "window/color_scheme.hpp"

namespace dorvatak {
namespace {

using desktop::ColorScheme;
using fakes::FakeApplication;
using Requests = std::vector<std::string>;

TEST(ColorScheme, TheWindowFollowsEachChangeOfTheDesktopOnce) {
    // Each row: the desktop's scheme when the core hears of a change, and what the window is
    // told then (nothing when it already shows that scheme).
    struct Step {
        ColorScheme desktop;
        Requests told;
    };
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"a light desktop", {{ColorScheme::light, {"scheme(light)"}}}},
        {"a dark desktop", {{ColorScheme::dark, {"scheme(dark)"}}}},
        {"dark, then light and back",
         {{ColorScheme::dark, {"scheme(dark)"}},
          {ColorScheme::light, {"scheme(light)"}},
          {ColorScheme::dark, {"scheme(dark)"}}}},
        // Another fact changed (a panel came): the page gets no change event for nothing.
        {"another fact changed", {{ColorScheme::dark, {"scheme(dark)"}}, {ColorScheme::dark, {}}}},
    };
    for (const auto& [name, steps] : cases) {
        FakeApplication app;
        app.add_window("main");
        window::ColorSchemeFollower follower;
        for (const Step& step : steps) {
            app.color_scheme = step.desktop;
            app.controls.requests.clear();
            follower.follow(app);
            EXPECT_EQ(app.controls.requests, step.told) << name;
            EXPECT_EQ(follower.shown(), step.desktop) << name;
        }
    }
}

TEST(ColorScheme, AWindowMadeAfterAChangeWithoutOneIsToldTheScheme) {
    FakeApplication app;
    window::ColorSchemeFollower follower;
    app.color_scheme = ColorScheme::dark;
    follower.follow(app);
    EXPECT_EQ(follower.shown(), std::nullopt) << "no window, nothing shown";

    app.add_window("main");
    follower.follow(app);
    EXPECT_EQ(app.controls.requests, Requests{"scheme(dark)"});
}

TEST(ColorScheme, OnlyTheMainWindowIsTold) {
    FakeApplication app;
    app.add_window("other");
    window::ColorSchemeFollower follower;
    app.color_scheme = ColorScheme::dark;
    follower.follow(app);
    EXPECT_TRUE(app.controls.requests.empty());
}

}  // namespace
}  // namespace dorvatak
