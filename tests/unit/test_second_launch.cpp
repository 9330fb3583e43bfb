// A second launch on the road it takes in the running copy: the rendezvous listener hears the
// hand-over on a worker thread, and the shell acts on the event loop's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fake_desktop.hpp"
#include "operations_fixture.hpp"
#include "single_instance/hand_over_message.hpp"
#include "startup/shell.hpp"

namespace dorvatak {
namespace {

using fakes::FakeApplication;
using fakes::FakeWindow;
using Requests = std::vector<std::string>;

// Runs the application's life on fakes: `during_run` is what happens while the loop runs,
// given the application, its main window and the hand-overs heard so far.
class LaunchBackend final : public fakes::FakeBackend {
public:
    std::function<void(LaunchBackend&, FakeApplication&, FakeWindow&)> during_run;
    desktop::HandOverListener hand_over_listener;
    std::vector<std::string> arguments{"/usr/bin/dorvatak"};
    int acted_on = 0;  // answers that the launch was acted on, so far

    bool listen(const std::string&, desktop::HandOverListener listener) override {
        hand_over_listener = std::move(listener);
        return true;
    }
    // What the listener posts waits for the loop, as on the desktop.
    void post(std::function<void()> task) override { posted.push_back(std::move(task)); }
    std::vector<std::string> command_line() override { return arguments; }
    std::optional<std::string> token;  // the launch's startup id
    std::optional<std::string> launch_token() override { return token; }
    Requests before_run;  // what the start asked of the window before the loop
    int run_loop() override {
        auto* window = static_cast<FakeWindow*>(app->window("main"));
        before_run = window->requests;
        window->requests.clear();
        if (during_run) during_run(*this, *app, *window);
        return FakeBackend::run_loop();
    }

    // A second copy's message, heard on a worker thread as the rendezvous socket hears it.
    void hear(const std::vector<std::string>& arguments, std::string_view launch_token = {}) {
        const auto message = single_instance::encode_hand_over("/somewhere", arguments, launch_token);
        std::thread worker([&] { hand_over_listener(message, [this] { ++acted_on; }); });
        worker.join();
    }
    void run_posted() {
        auto tasks = std::move(posted);
        posted.clear();
        for (auto& task : tasks) task();
    }

    std::vector<std::function<void()>> posted;
};

TEST(SecondLaunch, BringsTheWindowForwardOnTheLoopWhateverItsArguments) {
    const std::vector<std::vector<std::string>> command_lines = {
        {"/usr/bin/dorvatak"},
        {"/usr/bin/dorvatak", "/home/user/file.txt", "--flag", "ftp://example.com/"},
        {},
    };
    LaunchBackend backend;
    backend.during_run = [&](LaunchBackend& self, FakeApplication&, FakeWindow& window) {
        for (const auto& arguments : command_lines) {
            window.requests.clear();
            self.hear(arguments);
            // Nothing touches the window off the loop's thread.
            EXPECT_EQ(window.requests, Requests{});
            ASSERT_EQ(self.posted.size(), 1u);
            // The second copy hears that its launch was acted on only once it has been.
            const int answered = self.acted_on;
            self.run_posted();
            EXPECT_EQ(window.requests, (Requests{"show", "focus"}));
            EXPECT_EQ(self.acted_on, answered + 1);
        }
    };
    EXPECT_EQ(run_shell(backend), 0);
}

TEST(SecondLaunch, RaisesTheWindowForItsLaunchAndQuitsWhenAsked) {
    LaunchBackend backend;
    backend.during_run = [&](LaunchBackend& self, FakeApplication& app, FakeWindow& window) {
        self.hear({"/usr/bin/dorvatak"}, "launch-42");
        self.run_posted();
        EXPECT_EQ(window.requests, (Requests{"show", "focus_for_launch(launch-42)"}));
        EXPECT_EQ(app.exit_requests, std::vector<int>{});

        self.hear({"/usr/bin/dorvatak", "--quit"}, "launch-43");
        self.run_posted();
        EXPECT_EQ(app.exit_requests, std::vector<int>{0});
        EXPECT_EQ(self.acted_on, 2);
        EXPECT_EQ(app.completed_launches, std::vector<std::string>{"launch-43"});
    };
    EXPECT_EQ(run_shell(backend), 0);
}

TEST(BackgroundLaunch, KeepsTheWindowOutOfSightAndALaterBackgroundLaunchLeavesItSo) {
    for (const bool background : {false, true}) {
        LaunchBackend backend;
        if (background) backend.arguments.emplace_back("--background");
        backend.token = "login-1";
        backend.prepare_app = [](FakeApplication& app) { app.has_timers = true; };
        backend.during_run = [&](LaunchBackend& self, FakeApplication& app, FakeWindow& window) {
            const bool shown =
                std::find(self.before_run.begin(), self.before_run.end(), "show") != self.before_run.end();
            EXPECT_EQ(shown, !background) << testing::PrintToString(self.before_run);
            // A page out of sight from its start gets a hidden page's timers in time, as one
            // whose window was closed does.
            const bool hidden_page_timer = std::any_of(app.timers.begin(), app.timers.end(), [](const auto& timer) {
                return timer.first == std::chrono::minutes(5);
            });
            EXPECT_EQ(hidden_page_timer, background);
            if (!background) return;
            // No window maps to end the launch's feedback, so the start ends it.
            EXPECT_EQ(app.completed_launches, std::vector<std::string>{"login-1"});
            self.hear({"/usr/bin/dorvatak", "--background"}, "login-2");
            self.run_posted();
            EXPECT_EQ(window.requests, Requests{});
            EXPECT_EQ(app.completed_launches, (std::vector<std::string>{"login-1", "login-2"}));
            EXPECT_EQ(self.acted_on, 1);
            self.hear({"/usr/bin/dorvatak"});
            self.run_posted();
            EXPECT_EQ(window.requests, (Requests{"show", "focus"}));
        };
        EXPECT_EQ(run_shell(backend), 0);
    }
}

TEST(SecondLaunch, LooksTheWindowUpWhenThePostedWorkRuns) {
    LaunchBackend backend;
    backend.during_run = [&](LaunchBackend& self, FakeApplication& app, FakeWindow&) {
        self.hear({"/usr/bin/dorvatak"}, "launch-7");
        app.remove_window("main");
        // No window to raise: the launch's feedback is ended all the same.
        self.run_posted();
        EXPECT_EQ(app.completed_launches, std::vector<std::string>{"launch-7"});

        auto& later = app.add_window("main");
        self.hear({"/usr/bin/dorvatak"});
        self.run_posted();
        EXPECT_EQ(later.requests, (Requests{"show", "focus"}));
    };
    EXPECT_EQ(run_shell(backend), 0);
}

TEST(SecondLaunch, AnUnreadableMessageDoesNothing) {
    LaunchBackend backend;
    backend.during_run = [&](LaunchBackend& self, FakeApplication&, FakeWindow& window) {
        for (const std::string junk : {std::string(), std::string("no separator"), std::string("\0", 1)}) {
            std::thread worker([&] { self.hand_over_listener(junk, [&self] { ++self.acted_on; }); });
            worker.join();
        }
        EXPECT_TRUE(self.posted.empty());
        EXPECT_EQ(self.acted_on, 0);
        EXPECT_EQ(window.requests, Requests{});
    };
    EXPECT_EQ(run_shell(backend), 0);
}

// The main window's life as the core drives it: the first load before the window is handed
// to the core, the loop, the page's processes ended after the exit was handled, the window
// taken down whatever happened.
TEST(ApplicationLife, RunsInTheCoresOrderAndEndsWithTheRequestedStatus) {
    const auto context = build_app_context();
    ASSERT_TRUE(context) << context.error();
    const std::string start = context.value().config.main_window.url;
    const std::string inside = context.value().config.app_origin + "/inbox/42";
    const struct {
        const char* name;
        std::vector<std::string> command_line;
        bool tray_refused;
        std::vector<std::string> life;
        int status;
    } cases[] = {
        {"plain start", {"dorvatak"}, false, {"create", "load " + start, "run", "end pages", "close"}, 7},
        {"a place inside the application",
         {"dorvatak", inside},
         false,
         {"create", "load " + inside, "run", "end pages", "close"},
         7},
        // Set-up failed: no loop, and nothing of the exit runs; the window still goes.
        {"set-up refused", {"dorvatak"}, true, {"create", "load " + start, "close"}, 101},
    };
    for (const auto& c : cases) {
        LaunchBackend backend;
        backend.arguments = c.command_line;
        if (c.tray_refused) backend.prepare_app = [](FakeApplication& app) { app.create_tray_failure = "no tray"; };
        backend.during_run = [](LaunchBackend&, FakeApplication& app, FakeWindow&) { app.request_exit(7); };
        EXPECT_EQ(run_shell(backend), c.status) << c.name;
        EXPECT_EQ(backend.life, c.life) << c.name;
    }
}

// What a write cut short by a kill left beside the shell's two files goes before anything
// reads or writes them.
TEST(ApplicationLife, RemovesWhatUnfinishedWritesLeftAtStart) {
    LaunchBackend backend;
    backend.during_run = [](LaunchBackend& self, FakeApplication&, FakeWindow&) {
        EXPECT_EQ(self.tidied, (std::vector<std::string>{"/config/com.dorvatak.app/.window-state.json",
                                                         "/config/com.dorvatak.app/preferences.json"}));
    };
    EXPECT_EQ(run_shell(backend), 0);
}

}  // namespace
}  // namespace dorvatak
