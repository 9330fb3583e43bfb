/*
 * Checks two decisions made without asking the user: which state is reported for a permission
 * name, and whether an address may play sound before a click. Both are measured against one shared
 * scope, built from an application origin and a local origin, so a case varies just in what it
 * requests. The permission side also takes the remembered answers and a separate list of
 * notification origins. The tables put near misses, such as a changed port or scheme, next to the
 * accepted values.
 */
#include "permissions/engine_allowances.hpp"
#include "permissions/permission_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvatak::permissions {
namespace {

constexpr const char* app = "https://app.example:8443";
constexpr const char* local = "dorvatak://localhost";

const navigation::AppScope scope{app, local};
// Notifications follow this list and not the answers map. That is why the local origin is granted
// notifications although its microphone request is denied.
const std::vector<std::string> notification_origins{app, local};

TEST(PermissionState, ReadsTheRememberedAnswersOnlyForTheApplicationsTopDocument) {
    const Answers answers{{Kind::microphone, Answer::granted}, {Kind::geolocation, Answer::denied}};
    struct Case {
        const char* name;
        const char* origin;
        bool main_window;
        State expected;
    };
    // Camera has no entry in answers, so it reads as prompt for the application in the main window
    // but as denied for another site: a missing answer leads to a question for the application
    // alone.
    const Case cases[] = {
        {"microphone", app, true, State::granted},
        {"geolocation", app, true, State::denied},
        {"camera", app, true, State::prompt},
        {"display-capture", app, true, State::prompt},
        // A name the user is never asked about: the engine's own answer would be a question.
        {"screen-wake-lock", app, true, State::prompt},
        {"notifications", app, true, State::granted},
        {"notifications", local, true, State::granted},
        // The embedded page and every other site are refused without a question.
        {"microphone", local, true, State::denied},
        {"microphone", "https://other.example", true, State::denied},
        {"camera", "https://other.example", true, State::denied},
        {"notifications", "https://other.example", true, State::denied},
        // A look-alike of the application's origin: another port, another scheme.
        {"microphone", "https://app.example:8444", true, State::denied},
        {"microphone", "http://app.example:8443", true, State::denied},
        {"microphone", "https://app.example:8443/", true, State::denied},
        // Pop-ups and the shell's other windows, whoever they show.
        {"microphone", app, false, State::denied},
        {"notifications", app, false, State::denied},
        {"camera", app, false, State::denied},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(state_for({c.name, c.origin, c.main_window}, scope, answers, notification_origins), c.expected)
            << c.name << " from " << c.origin << (c.main_window ? " in the main window" : " elsewhere");
    }
}

// The map is consulted on each call, so a result must not be cached: the same request moves from
// prompt to granted to denied as the entry changes.
TEST(PermissionState, FollowsAnAnswerOnceItIsGiven) {
    Answers answers;
    EXPECT_EQ(state_for({"camera", app, true}, scope, answers, notification_origins), State::prompt);
    answers[Kind::camera] = Answer::granted;
    EXPECT_EQ(state_for({"camera", app, true}, scope, answers, notification_origins), State::granted);
    answers[Kind::camera] = Answer::denied;
    EXPECT_EQ(state_for({"camera", app, true}, scope, answers, notification_origins), State::denied);
}

// These are full addresses, not origins, so path, query and fragment must not affect the match. An
// address with no matching origin, including about:blank and the empty text, gets no sound.
TEST(EngineAllowances, SoundWithoutAClick) {
    struct Case {
        const char* address;
        bool sound;
    };
    const Case sound[] = {
        {"https://app.example:8443/", true},
        {"https://app.example:8443/inbox?x=1#y", true},
        {"dorvatak://localhost/", true},
        {"https://other.example/", false},
        {"https://app.example:8444/", false},
        {"http://app.example:8443/", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : sound) EXPECT_EQ(plays_sound_unprompted(scope, c.address), c.sound) << c.address;
}

}  // namespace
}  // namespace dorvatak::permissions
