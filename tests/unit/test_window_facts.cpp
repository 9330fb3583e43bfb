// What the shell does with the main window's desktop facts, reported to the core's handlers
// through the calls the GTK backend makes: its keys and the clicks on notifications.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_desktop.hpp"
#include "operations_fixture.hpp"
#include "startup/shell.hpp"

namespace dorvatak {
namespace {

using fakes::FakeApplication;
using fakes::FakeWindow;
using Requests = std::vector<std::string>;

class FactsBackend final : public fakes::FakeBackend {
public:
    std::function<void(desktop::ShellEvents&, FakeApplication&, FakeWindow&)> during_run;
    int run_loop() override {
        auto* window = static_cast<FakeWindow*>(app->window("main"));
        window->requests.clear();
        if (during_run) during_run(*events, *app, *window);
        return FakeBackend::run_loop();
    }
};

TEST(WindowFacts, TheShellsKeysActOnceThePageLeftThemAndQuittingAtOnce) {
    const struct {
        const char* name;
        keys::Chord chord;
        keys::KeyPass pass;
        keys::KeyVerdict verdict;
        Requests window;
        std::vector<int> exits;
    } cases[] = {
        {"full screen, offered to the page", {"f11"}, keys::KeyPass::arriving, keys::KeyVerdict::offer_to_page, {}, {}},
        {"full screen, left by the page",
         {"f11"},
         keys::KeyPass::left_by_page,
         keys::KeyVerdict::taken,
         {"set_fullscreen(on)"},
         {}},
        {"quit", {"q", true}, keys::KeyPass::arriving, keys::KeyVerdict::taken, {}, {0}},
        {"a key of the page's", {"s", true}, keys::KeyPass::arriving, keys::KeyVerdict::not_ours, {}, {}},
    };
    for (const auto& c : cases) {
        FactsBackend backend;
        backend.during_run = [&](desktop::ShellEvents& events, FakeApplication& app, FakeWindow& window) {
            EXPECT_EQ(events.key_pressed(app, window, c.chord, c.pass), c.verdict) << c.name;
            EXPECT_EQ(window.requests, c.window) << c.name;
            EXPECT_EQ(app.exit_requests, c.exits) << c.name;
        };
        EXPECT_EQ(run_shell(backend), 0) << c.name;
    }
}

TEST(WindowFacts, AClickOnANotificationBringsTheMainWindowForward) {
    FactsBackend backend;
    backend.during_run = [](desktop::ShellEvents& events, FakeApplication& app, FakeWindow& window) {
        events.notification_clicked(app);
        EXPECT_EQ(window.requests, (Requests{"show", "focus"}));
        // Without a main window a click does nothing.
        app.remove_window("main");
        events.notification_clicked(app);
    };
    EXPECT_EQ(run_shell(backend), 0);
}

TEST(WindowFacts, TheApplicationsPagesMayShowNotificationsAndNoOtherMay) {
    FactsBackend backend;
    backend.during_run = [](desktop::ShellEvents& events, FakeApplication&, FakeWindow&) {
        const auto context = build_app_context();
        ASSERT_TRUE(context) << context.error();
        const std::string app_origin = context.value().config.app_origin;
        const struct {
            std::string origin;
            bool main_window;
            permissions::State state;
        } cases[] = {
            {app_origin, true, permissions::State::granted},
            {std::string(config::local_origin), true, permissions::State::granted},
            {"https://other.example", true, permissions::State::denied},
            {app_origin, false, permissions::State::denied},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(events.permission_state({"notifications", c.origin, c.main_window}), c.state) << c.origin;
        }
    };
    EXPECT_EQ(run_shell(backend), 0);
}

}  // namespace
}  // namespace dorvatak
