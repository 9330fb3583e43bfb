/*
 * Drives the functions that show, close, reopen and prepare windows against a fake application,
 * whose fake windows record each request as a string. The fixture adds one window labelled "main"
 * for each test; a test sets the window's state fields, calls a function and compares the recorded
 * list, so the order of the requests is checked as well. The list grows throughout a test, which
 * is why the loops clear it before each round. The last test does without the fixture because it
 * needs an application that has no such window.
 */
#include "window/lifecycle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fake_desktop.hpp"

namespace dorvatak {
namespace {

using fakes::FakeApplication;
using fakes::FakeWindow;
using Requests = std::vector<std::string>;

class Lifecycle : public ::testing::Test {
protected:
    Lifecycle() : main(app.add_window("main")) {}

    // Declared before `main`: members are initialised in declaration order, and the reference is
    // bound to what `app` returns.
    FakeApplication app;
    FakeWindow& main;
};

TEST_F(Lifecycle, ShowAndFocusGoesByLabel) {
    auto& other = app.add_window("other");
    window::show_and_focus(app, "other");
    EXPECT_EQ(other.requests, (Requests{"show", "focus"}));
    EXPECT_EQ(main.requests, Requests{});

    // An empty label, one in another case and an unknown one reach no window: labels match
    // exactly, and there is no falling back to "main".
    for (const char* label : {"", "MAIN", "nobody"}) window::show_and_focus(app, label);
    EXPECT_EQ(main.requests, Requests{});
    EXPECT_EQ(other.requests.size(), 2u);
}

TEST_F(Lifecycle, CloseLeavesFullScreenThenHidesInEveryState) {
    for (const bool fullscreen : {true, false}) {
        SCOPED_TRACE(fullscreen ? "full screen" : "windowed");
        main.requests.clear();
        main.visible = true;
        main.fullscreen = fullscreen;
        window::close_to_background(main, window::WayBack::status_icon);
        // The same two requests are expected for a windowed start, so full screen is switched off
        // without regard to the current state.
        EXPECT_EQ(main.requests, (Requests{"set_fullscreen(off)", "hide"}));
        EXPECT_FALSE(main.visible);
        EXPECT_FALSE(main.fullscreen);
    }
    // Closing never ends the application.
    EXPECT_EQ(app.exit_requests, std::vector<int>{});

    // Brought back, the window comes as a normal window.
    main.requests.clear();
    window::on_reopen(app);
    EXPECT_EQ(main.requests, (Requests{"show", "focus"}));
    EXPECT_TRUE(main.visible);
    EXPECT_FALSE(main.fullscreen);
}

TEST_F(Lifecycle, CloseOnlyMinimizesWhileNoStatusIconOffersAWayBack) {
    for (const bool fullscreen : {true, false}) {
        SCOPED_TRACE(fullscreen ? "full screen" : "windowed");
        main.requests.clear();
        main.visible = true;
        main.minimized = false;
        main.fullscreen = fullscreen;
        window::close_to_background(main, window::WayBack::none);
        EXPECT_EQ(main.requests, (Requests{"set_fullscreen(off)", "minimize"}));
        EXPECT_TRUE(main.visible);
        EXPECT_TRUE(main.minimized);
    }
    EXPECT_EQ(app.exit_requests, std::vector<int>{});
}

TEST_F(Lifecycle, ALaunchTokenFocusesForThatLaunch) {
    window::show_and_focus(app, "main", "id_TIME5");
    EXPECT_EQ(main.requests, (Requests{"show", "focus_for_launch(id_TIME5)"}));
    EXPECT_EQ(app.completed_launches, std::vector<std::string>{});

    // Without a window to show, the launch is still completed, so that no feedback hangs.
    window::show_and_focus(app, "nobody", "other-id");
    EXPECT_EQ(app.completed_launches, std::vector<std::string>{"other-id"});
    // With no token there is nothing to complete, so the list keeps its one entry.
    window::show_and_focus(app, "nobody");
    EXPECT_EQ(app.completed_launches, std::vector<std::string>{"other-id"});
}

TEST_F(Lifecycle, ReopenShowsAndFocusesEvenWhenVisible) {
    main.visible = true;
    window::on_reopen(app);
    window::on_reopen(app);
    EXPECT_EQ(main.requests, (Requests{"show", "focus", "show", "focus"}));
}

TEST_F(Lifecycle, PrepareMainWindowClampsItWhenPresent) {
    main.position = PhysicalPosition{2850, 20};
    main.monitor = Monitor{"DP-1", {0, 0, 2880, 1800}, {0, 50, 2880, 1750}, 2};
    EXPECT_EQ(window::prepare_main_window(app), window::MainWindow::present);
    // y rises from 20 to 50, the top of the second rectangle; x goes back from 2850 to 2800, 80
    // short of the right edge at 2880.
    EXPECT_EQ(main.requests, Requests{"set_outer_position(2800,50)"});

    app.remove_window("main");
    auto& other = app.add_window("other");
    EXPECT_EQ(window::prepare_main_window(app), window::MainWindow::absent);
    EXPECT_EQ(other.requests, Requests{});
}

TEST(LifecycleWithoutMain, HandlersDoNothing) {
    FakeApplication app;
    auto& other = app.add_window("other");
    window::on_reopen(app);
    EXPECT_EQ(other.requests, Requests{});
}

}  // namespace
}  // namespace dorvatak
