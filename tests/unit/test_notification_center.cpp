// The ids the shell's notifications go up under, the page's action types and their bounds,
// the buttons a notification carries, and what a pressed button comes to.
#include "notifications/notification_center.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fake_desktop.hpp"
#include "operations_fixture.hpp"
#include "startup/shell.hpp"

namespace dorvatak {
namespace {

using notifications::NotificationIds;

// Each case lists the ids asked for, nullopt meaning a fresh one. Fresh ids go on from the highest
// named or given so far: after 7 comes 8, a named 3 does not pull the count back, and 9 follows.
// Ids on the screen are skipped, so with 1 and 3 shown the choices are 2 and 4. After the highest
// id the count starts again at 1, which is shown in that case, so 2 and 3 come out.
TEST(NotificationIds, FreshIdsCountOnSkipTheShownAndWrapRound) {
    constexpr std::int64_t top = desktop::max_notification_id;
    const struct {
        const char* name;
        std::vector<std::optional<std::int64_t>> asked;
        std::set<std::int64_t> shown;
        std::vector<std::int64_t> chosen;
    } cases[] = {
        {"from one", {std::nullopt, std::nullopt}, {}, {1, 2}},
        {"past the shown", {std::nullopt, std::nullopt}, {1, 3}, {2, 4}},
        {"on from the highest named", {7, std::nullopt, 3, std::nullopt}, {}, {7, 8, 3, 9}},
        {"round to 1 past the highest", {top, std::nullopt, std::nullopt}, {1, top}, {top, 2, 3}},
        {"a named id is kept even when shown", {1, 1}, {1}, {1, 1}},
    };
    for (const auto& c : cases) {
        NotificationIds ids;
        std::vector<std::int64_t> chosen;
        for (const auto& asked : c.asked) {
            // The shown set stays fixed and does not learn of the ids chosen here, so fresh ids
            // differ from each other only because the object remembers its count between calls.
            chosen.push_back(ids.choose(asked, [&](std::int64_t id) { return c.shown.contains(id); }));
        }
        EXPECT_EQ(chosen, c.chosen) << c.name;
    }
}

class NotificationActionsTest : public fakes::OperationsTest {
protected:
    // What the shell put up is found in its `shown`, under the id that the notify command
    // returned.
    fakes::FakeNotifications& service = app.base.notifications_service;

    // The server lists "actions" among its capabilities, which is what lets buttons through. Tests
    // take away that capability, or the whole server, to see the buttons go.
    NotificationActionsTest() {
        app.base.has_notifications = true;
        app.base.notification_server = desktop::NotificationServer{"recorder", {"body", "actions"}};
    }

    // The second action leaves `foreground` out, so the tests that use it also check that a
    // missing value counts as false.
    static Json message_type() {
        return Json{{"id", "message"},
                    {"actions",
                     {Json{{"id", "reply"}, {"title", "Yanıtla"}, {"foreground", true}},
                      Json{{"id", "read"}, {"title", "Okundu"}}}}};
    }
};

// Buttons are left off for three reasons here: the notification names no type, the server does not
// list "actions", or the server is not known. In all three the notification itself still goes up.
TEST_F(NotificationActionsTest, ButtonsOnlyWhereTheServerShowsThem) {
    EXPECT_EQ(ok(call("notification.register_action_types", {{"types", {message_type()}}})), nullptr);
    const Json with = ok(call("notification.notify", {{"title", "a"}, {"actionTypeId", "message"}}));
    EXPECT_EQ(service.shown.at(with.get<std::int64_t>()).buttons,
              (std::vector<desktop::NotificationButton>{{"reply", "Yanıtla"}, {"read", "Okundu"}}));
    const Json plain = ok(call("notification.notify", {{"title", "b"}}));
    EXPECT_TRUE(service.shown.at(plain.get<std::int64_t>()).buttons.empty());

    app.base.notification_server->capabilities = {"body"};
    const Json without = ok(call("notification.notify", {{"title", "c"}, {"actionTypeId", "message"}}));
    EXPECT_TRUE(service.shown.at(without.get<std::int64_t>()).buttons.empty());
    app.base.notification_server.reset();
    const Json unknown_server = ok(call("notification.notify", {{"title", "d"}, {"actionTypeId", "message"}}));
    EXPECT_TRUE(service.shown.at(unknown_server.get<std::int64_t>()).buttons.empty());

    // A type no registration gave is refused before anything shows; a new registration
    // replaces the whole set.
    const auto before = service.shown.size();
    EXPECT_EQ(rejected(call("notification.notify", {{"title", "e"}, {"actionTypeId", "call"}})),
              "invalid args `actionTypeId` for command `notification.notify`: no action type \"call\" is registered");
    // The first entry has nothing wrong with it, yet it does not show either: a batch is checked
    // as a whole before any of it goes up.
    EXPECT_EQ(rejected(call("notification.batch",
                            {{"notifications", {{{"title", "f"}}, {{"title", "g"}, {"actionTypeId", "call"}}}}})),
              "invalid args `actionTypeId` for command `notification.batch`: no action type \"call\" is registered");
    // An empty list is a valid registration and clears the set, so "message", accepted above, is
    // unknown from here on.
    EXPECT_EQ(ok(call("notification.register_action_types", {{"types", Json::array()}})), nullptr);
    EXPECT_EQ(rejected(call("notification.notify", {{"title", "h"}, {"actionTypeId", "message"}})),
              "invalid args `actionTypeId` for command `notification.notify`: no action type \"message\" is "
              "registered");
    EXPECT_EQ(service.shown.size(), before);
}

// The limits are tried in pairs, once exactly at the bound and once just past it. The other rows
// give doubled or reserved ids and values of the wrong kind, each with the full text of its
// refusal.
TEST_F(NotificationActionsTest, TheBoundsOfActionTypes) {
    const auto action = [](const std::string& id, const std::string& title = "t") {
        return Json{{"id", id}, {"title", title}};
    };
    const auto type = [](const std::string& id, Json actions) { return Json{{"id", id}, {"actions", actions}}; };
    // The generated ids are numbered t0, t1 and so on, as the actions are below, so that a long
    // list meets only the limit on its length and not the rule against giving an id twice.
    const auto types_of = [&](std::size_t n) {
        Json types = Json::array();
        for (std::size_t i = 0; i < n; ++i) types.push_back(type("t" + std::to_string(i), Json::array()));
        return types;
    };
    const auto actions_of = [&](std::size_t n) {
        Json actions = Json::array();
        for (std::size_t i = 0; i < n; ++i) actions.push_back(action("a" + std::to_string(i)));
        return actions;
    };
    // 64 characters of two bytes each pass; one more does not.
    std::string title_64;
    for (int i = 0; i < 64; ++i) title_64 += "ş";
    // Ids are measured in bytes and titles in characters: the 64-character title above is 128
    // bytes long and passes, while an id may have 256 bytes whatever it is made of.
    const std::string id_256(256, 'i');
    // A refusal is put together as prefix, argument name, command and reason. The argument is the
    // innermost key at fault, so a bad title is reported as `title`, without the type or action
    // around it.
    const std::string prefix = "invalid args `";
    const std::string command = "` for command `notification.register_action_types`: ";
    const struct {
        const char* name;
        Json types;
        std::string rejection;  // empty: kept
    } cases[] = {
        {"32 types", types_of(32), ""},
        {"33 types", types_of(33), prefix + "types" + command + "at most 32 action types can be registered"},
        {"8 actions", Json::array({type("m", actions_of(8))}), ""},
        {"9 actions", Json::array({type("m", actions_of(9))}),
         prefix + "actions" + command + "the action type \"m\" has more than 8 actions"},
        {"a 64-character title", Json::array({type("m", Json::array({action("a", title_64)}))}), ""},
        {"a 65-character title", Json::array({type("m", Json::array({action("a", title_64 + "x")}))}),
         prefix + "title" + command + "the title of the action \"a\" is longer than 64 characters"},
        {"256-byte ids", Json::array({type(id_256, Json::array({action(id_256)}))}), ""},
        {"a 257-byte type id", Json::array({type(id_256 + "i", Json::array())}),
         prefix + "id" + command + "the value is 257 bytes long, longer than the 256 bytes the shell keeps"},
        {"a 257-byte action id", Json::array({type("m", Json::array({action(id_256 + "i")}))}),
         prefix + "id" + command + "the value is 257 bytes long, longer than the 256 bytes the shell keeps"},
        {"a type twice", Json::array({type("m", Json::array()), type("m", Json::array())}),
         prefix + "id" + command + "the action type \"m\" is given twice"},
        {"an action twice", Json::array({type("m", Json::array({action("a"), action("a")}))}),
         prefix + "id" + command + "the action \"a\" is given twice in one type"},
        {"the body's own action", Json::array({type("m", Json::array({action("default")}))}),
         prefix + "id" + command + "the action id \"default\" is taken by a click on the notification itself"},
        {"no actions", Json::array({Json{{"id", "m"}}}),
         prefix + "actions" + command + "command notification.register_action_types missing required key actions"},
        {"a title that is no string", Json::array({type("m", Json::array({Json{{"id", "a"}, {"title", 1}}}))}),
         prefix + "title" + command + "invalid type: integer `1`, expected a string"},
        {"foreground that is no boolean",
         Json::array({type("m", Json::array({Json{{"id", "a"}, {"title", "t"}, {"foreground", "yes"}}}))}),
         prefix + "foreground" + command + "invalid type: string \"yes\", expected a boolean"},
        {"types that are no list", Json{{"id", "m"}},
         prefix + "types" + command + "invalid type: map, expected a sequence"},
    };
    for (const auto& c : cases) {
        // A set that was kept before stays when the next one is refused.
        ASSERT_EQ(
            ok(call("notification.register_action_types", {{"types", Json::array({type("kept", Json::array())})}})),
            nullptr);
        const Reply reply = call("notification.register_action_types", {{"types", c.types}});
        if (c.rejection.empty()) {
            EXPECT_EQ(ok(reply), nullptr) << c.name;
            // A set that was accepted has replaced "kept", so the checks below are for refusals
            // only.
            continue;
        }
        EXPECT_EQ(rejected(reply), c.rejection) << c.name;
        EXPECT_EQ(reply.code, FailureCode::invalid_args) << c.name;
        EXPECT_NE(context.notifications.action_types().find("kept"), nullptr) << c.name;
    }
}

// What a press means is recorded when the notification is shown, not looked up among the
// registered types when the button is pressed. The empty registration in between would otherwise
// leave the press without a meaning.
TEST_F(NotificationActionsTest, APressedButtonIsToldAsTheTypeAndActionItWasShownWith) {
    ASSERT_EQ(ok(call("notification.register_action_types", {{"types", {message_type()}}})), nullptr);
    const auto id = ok(call("notification.notify", {{"title", "a"}, {"actionTypeId", "message"}})).get<std::int64_t>();
    // Registered anew, the buttons on the screen still mean what they meant when shown.
    ASSERT_EQ(ok(call("notification.register_action_types", {{"types", Json::array()}})), nullptr);

    const auto reply = context.notifications.action_pressed(id, "reply");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->payload, (Json{{"id", id}, {"actionTypeId", "message"}, {"actionId", "reply"}}));
    // Whether to bring the window forward is handed over beside the payload, not in it, so the
    // page is not told.
    EXPECT_TRUE(reply->foreground);
    const auto read = context.notifications.action_pressed(id, "read");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->foreground);
    EXPECT_FALSE(context.notifications.action_pressed(id, "other")) << "a button it never showed";
    EXPECT_FALSE(context.notifications.action_pressed(id + 1, "reply")) << "another notification";

    // Replaced by one without buttons, or gone from the screen, it has none.
    ASSERT_EQ(ok(call("notification.show", {{"title", "b"}, {"id", id}})), id);
    EXPECT_FALSE(context.notifications.action_pressed(id, "reply"));
}

// Through the shell, as the GTK backend reports a press: the page's event, and the window
// forward for a foreground action only.
class PressBackend final : public fakes::FakeBackend {
public:
    // Runs once the shell is up and before the fake loop, with the events the shell listens on, so
    // a test can act as the desktop would. Left empty, it is skipped.
    std::function<void(desktop::ShellEvents&, fakes::FakeApplication&, fakes::FakeWindow&)> during_run;
    int run_loop() override {
        auto* window = static_cast<fakes::FakeWindow*>(app->window("main"));
        // Forgets whatever starting up asked of the window, so the tests see only the requests a
        // press leads to.
        window->requests.clear();
        if (during_run) during_run(*events, *app, *window);
        return FakeBackend::run_loop();
    }
};

TEST(NotificationActions, APressReachesThePageAndAForegroundOneBringsTheWindow) {
    PressBackend backend;
    backend.during_run = [](desktop::ShellEvents& events, fakes::FakeApplication& app, fakes::FakeWindow& window) {
        app.has_notifications = true;
        app.notification_server = desktop::NotificationServer{"recorder", {"actions"}};
        // Built here only to learn the configured application origin; the commands below have to
        // come from a page at that origin in the main window.
        const auto context = build_app_context();
        ASSERT_TRUE(context) << context.error();
        const std::string page = context.value().config.app_origin + "/";
        const desktop::PageSender sender{page, "main", "main", page};
        const auto invoke = [&](std::string command, Json args) {
            fakes::ReplyLog log;
            events.invoke(app, Invocation{std::move(command), std::move(args), log.responder()}, sender);
            // Runs the work posted to the application, so an answer that arrives that way is in
            // the log before it is read. Without any reply the result is a null Json, which the id
            // check further down would catch.
            app.run_posted();
            return log.replies.empty() ? Json() : std::get<Json>(log.replies.front().value.value);
        };
        invoke("notification.register_action_types",
               {{"types",
                 {Json{{"id", "message"},
                       {"actions",
                        {Json{{"id", "reply"}, {"title", "Yanıtla"}, {"foreground", true}},
                         Json{{"id", "read"}, {"title", "Okundu"}}}}}}}});
        const Json id = invoke("notification.notify", {{"title", "a"}, {"actionTypeId", "message"}});
        ASSERT_TRUE(id.is_number_integer()) << id.dump();
        // Drops events from before the press, so the counts and indexes below start at the first
        // one.
        app.emitted.clear();

        events.notification_action(app, id.get<std::int64_t>(), "read");
        ASSERT_EQ(app.emitted.size(), 1u);
        EXPECT_EQ(app.emitted[0].target, "main");
        EXPECT_EQ(app.emitted[0].event, "dt-notification-action");
        EXPECT_EQ(app.emitted[0].payload, (Json{{"id", id}, {"actionTypeId", "message"}, {"actionId", "read"}}));
        // The "read" action has no `foreground`, so the page gets its event while the window is
        // left alone.
        EXPECT_TRUE(window.requests.empty());

        events.notification_action(app, id.get<std::int64_t>(), "reply");
        ASSERT_EQ(app.emitted.size(), 2u);
        EXPECT_EQ(app.emitted[1].payload["actionId"], "reply");
        // The order counts: the window is shown first and then focused. The list was still empty
        // after "read", so both requests come from this press.
        EXPECT_EQ(window.requests, (std::vector<std::string>{"show", "focus"}));

        // A key the server made up is no press of the page's.
        events.notification_action(app, id.get<std::int64_t>(), "default");
        // The count stays at the two events from before. "default" can never be one of the page's
        // own buttons, since registering an action under that id is refused.
        EXPECT_EQ(app.emitted.size(), 2u);
    };
    // A failed ASSERT inside the lambda leaves only the lambda; the fake loop still runs, and the
    // shell must end with 0 in any case.
    EXPECT_EQ(run_shell(backend), 0);
}

}  // namespace
}  // namespace dorvatak
