/*
 * Follows the desktop's facts (input stopped, screen locked, sleep coming and their opposites) to
 * the events the page hears. PresenceState is first driven alone, turning each fact into an event
 * or nothing; config::presence_watch is then asked for its settings with a map in place of the
 * environment. The last test joins the pieces: run_shell runs on a backend that reports facts from
 * inside its loop, and what the app emitted is compared.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "config/levers.hpp"
#include "fake_desktop.hpp"
#include "operations_fixture.hpp"
#include "presence/presence_state.hpp"
#include "startup/shell.hpp"

namespace dorvatak {
namespace {

using desktop::PresenceFact;
using fakes::Emitted;

// What the page hears of a run of facts, from a fresh state.
std::vector<std::string> heard(const std::vector<PresenceFact>& facts) {
    // A new state for each call starts as not idle, not locked and awake, which is why a lone
    // input_resumed, screen_unlocked or woke gives nothing.
    presence::PresenceState state;
    std::vector<std::string> events;
    for (const PresenceFact fact : facts) {
        // An empty result means the fact changed nothing. Otherwise name and payload are joined
        // with a space, as in dt-idle {"idle":true}.
        if (auto event = state.report(fact)) events.push_back(std::string(event->name) + " " + event->payload.dump());
    }
    return events;
}

TEST(Presence, EachChangeIsToldOnceAndRepeatsAreDropped) {
    using F = PresenceFact;
    // Events are compared in order. Four facts, stopped twice and resumed twice, must leave two
    // events: the second of each pair finds the state already set.
    const struct {
        std::vector<PresenceFact> facts;
        std::vector<std::string> events;
    } cases[] = {
        {{F::input_stopped, F::input_resumed}, {R"(dt-idle {"idle":true})", R"(dt-idle {"idle":false})"}},
        // The alarm for input again can fire without the user having been away.
        {{F::input_resumed}, {}},
        {{F::input_stopped, F::input_stopped, F::input_resumed, F::input_resumed},
         {R"(dt-idle {"idle":true})", R"(dt-idle {"idle":false})"}},
        // Both screen savers tell of one lock.
        {{F::screen_locked, F::screen_locked, F::screen_unlocked, F::screen_unlocked},
         {R"(dt-lock {"locked":true})", R"(dt-lock {"locked":false})"}},
        {{F::screen_unlocked}, {}},
        {{F::sleep_coming, F::woke, F::woke},
         {R"(dt-suspend {"suspending":true})", R"(dt-suspend {"suspending":false})"}},
        {{F::woke}, {}},
        // The three are independent: locking while away leaves the idle state alone.
        {{F::input_stopped, F::screen_locked, F::sleep_coming, F::woke, F::screen_unlocked, F::input_resumed},
         {R"(dt-idle {"idle":true})", R"(dt-lock {"locked":true})", R"(dt-suspend {"suspending":true})",
          R"(dt-suspend {"suspending":false})", R"(dt-lock {"locked":false})", R"(dt-idle {"idle":false})"}},
    };
    for (const auto& c : cases) EXPECT_EQ(heard(c.facts), c.events) << ::testing::PrintToString(c.events);
}

TEST(Presence, TheIdleThresholdIsFiveMinutesUnlessATestBuildShortensIt) {
    const struct {
        std::map<std::string, std::string> environment;
        // Held in milliseconds so that minutes, seconds and hours convert without loss. 3600 is
        // still taken, while 3601 falls back to five minutes.
        std::chrono::milliseconds idle_after;
        bool watch_desktop;
    } cases[] = {
        {{}, std::chrono::minutes(5), true},
        {{{"DORVATAK_TEST_IDLE_SECONDS", "3"}}, std::chrono::seconds(3), true},
        {{{"DORVATAK_TEST_IDLE_SECONDS", "3600"}}, std::chrono::hours(1), true},
        // What does not read as a whole number of seconds in range keeps five minutes.
        {{{"DORVATAK_TEST_IDLE_SECONDS", ""}}, std::chrono::minutes(5), true},
        {{{"DORVATAK_TEST_IDLE_SECONDS", "0"}}, std::chrono::minutes(5), true},
        {{{"DORVATAK_TEST_IDLE_SECONDS", "-2"}}, std::chrono::minutes(5), true},
        {{{"DORVATAK_TEST_IDLE_SECONDS", "3s"}}, std::chrono::minutes(5), true},
        {{{"DORVATAK_TEST_IDLE_SECONDS", "3601"}}, std::chrono::minutes(5), true},
        {{{"DORVATAK_TEST_IDLE_SECONDS", "99999999999"}}, std::chrono::minutes(5), true},
        {{{"DORVATAK_BENCH_NO_DESKTOP_WATCHERS", "1"}}, std::chrono::minutes(5), false},
        {{{"DORVATAK_BENCH_NO_DESKTOP_WATCHERS", "0"}}, std::chrono::minutes(5), true},
    };
    for (const auto& c : cases) {
        const auto watch = config::presence_watch([&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            // Null for a name that is absent, the way getenv answers; otherwise a pointer into the
            // case's own map, which outlives the call.
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        const std::string what = ::testing::PrintToString(c.environment);
        // A build without the levers (a release) reads none of them.
        EXPECT_EQ(watch.idle_after, build::environment_levers ? c.idle_after : presence::idle_after) << what;
        // Without levers the left operand is true, so watching is expected on every row; with them
        // the row decides.
        EXPECT_EQ(watch.watch_desktop, !build::environment_levers || c.watch_desktop) << what;
    }
}

// The shell's whole road on fakes: the desktop's facts in, the page's events out to `main`.
class PresenceBackend final : public fakes::FakeBackend {
public:
    std::vector<PresenceFact> facts;
    // The app and the event receiver must be in place when the loop starts, as both are
    // dereferenced here before the base class's loop runs.
    int run_loop() override {
        for (const PresenceFact fact : facts) events->presence_changed(*app, fact);
        // Copied between the facts and the base loop, so anything emitted later stays out of the
        // comparison and the test can read the list after run_shell returns.
        emitted = app->emitted;
        return FakeBackend::run_loop();
    }
    std::vector<Emitted> emitted;
};

TEST(Presence, TheShellTellsTheMainWindowOfEachChange) {
    PresenceBackend backend;
    backend.facts = {PresenceFact::screen_locked, PresenceFact::screen_locked, PresenceFact::input_stopped,
                     PresenceFact::sleep_coming};
    ASSERT_EQ(run_shell(backend), 0);
    EXPECT_EQ(backend.presence.idle_after, std::chrono::minutes(5));
    EXPECT_TRUE(backend.presence.watch_desktop);
    const std::vector<Emitted> expected{{"main", "dt-lock", Json{{"locked", true}}},
                                        {"main", "dt-idle", Json{{"idle", true}}},
                                        {"main", "dt-suspend", Json{{"suspending", true}}}};
    EXPECT_EQ(backend.emitted, expected);
}

}  // namespace
}  // namespace dorvatak
