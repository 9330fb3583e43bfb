/*
 * Checks the bounds the shell sets on what a page sends and makes it keep: names, payloads, string
 * lengths, subscriptions, resource handles, image bytes and the rate of state writes. The
 * RouterLimits tests mostly send calls through the router, so admission, argument checks and the
 * operation answer in their working order. The ResourceCaps tests use the handle table and the
 * image budget directly. In the Throttle tests time moves only through `advance` and timers run
 * only through `fire_timers`, so no test waits for a real clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "operations_fixture.hpp"
#include "page_calls/arguments/bounded_text.hpp"
#include "page_calls/invocation_router.hpp"
#include "policy/admission.hpp"
#include "resources/image_budget.hpp"
#include "resources/resource_table.hpp"
#include "window_state/save_throttle.hpp"

namespace dorvatak {
namespace {

using fakes::ReplyLog;
using resources::ResourceKind;
using resources::ResourceTable;

// Names and payloads, through the shell's real router and admission table.
class RouterLimits : public fakes::OperationsTest {
protected:
    // Shared by the admission table and the sender's address below, so both agree on where the
    // page comes from. If they differed, refusals could stem from the origin instead of the name
    // or argument under test.
    static constexpr const char* origin = "https://127.0.0.1:47443";
    bridge::InvocationRouter router{policy::build_admission_table(origin).value(), operations::page_calls(context)};
    desktop::PageSender sender{std::string(origin) + "/", "main", "main"};

    // Sends one command and returns its reply, which must have arrived when `router.route` returns
    // because the log is read right after. With no reply the expectation fails, and a rejection
    // saying "no reply" is returned so that `front()` is not called on an empty list.
    Reply route(std::string command, Payload payload) {
        ReplyLog log;
        router.route(app, Invocation{std::move(command), std::move(payload), log.responder()}, sender);
        EXPECT_EQ(log.replies.size(), 1u);
        return log.replies.empty() ? Reply::rejected(FailureCode::failed, "no reply") : log.replies.front();
    }
};

TEST_F(RouterLimits, NamesWithANulAreRefusedNamingWhatWasSent) {
    using namespace std::string_literals;
    // Hidden beforehand so the check after the loop means something: a name cut at its NUL would
    // turn `show_window\0x` into `show_window` and show the window.
    main.visible = false;
    // The `s` suffix builds each string with its full length. Without it the conversion from a
    // plain literal would stop at the NUL, and the rows would send ordinary names.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"show_window\0x"s, R"(the command name "show_window\u0000x" contains a NUL character)"},
        {"show_window\0"s, R"(the command name "show_window\u0000" contains a NUL character)"},
        {"window.show\0window.hide"s, R"(the command name "window.show\u0000window.hide" contains a NUL character)"},
        {"\0"s, R"(the command name "\u0000" contains a NUL character)"},
        // A name that is not UTF-8 is still named, not thrown over.
        {"\xff\0"s, "the command name \"\xef\xbf\xbd\\u0000\" contains a NUL character"},
    };
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(rejected(route(name, Json{{"label", "main"}})), text);
    }
    EXPECT_FALSE(main.visible);
    // A NUL in an event name is refused too, but as an invalid argument, because the command name
    // itself is fine. The event must not go out under its shortened name either, hence the check
    // on `emitted`.
    EXPECT_EQ(
        rejected(route("event.emit", Json{{"event", "dt-menu-item\0x"s}})),
        R"(invalid args `event` for command `event.emit`: the event name "dt-menu-item\u0000x" contains a NUL character)");
    EXPECT_TRUE(app.base.emitted.empty());
    // The full name is what is compared: a longer one is another name.
    EXPECT_EQ(rejected(route("show_windowx", Json{{"label", "main"}})), "Command show_windowx not allowed by ACL");
}

TEST_F(RouterLimits, APayloadThatDidNotParseIsRefusedAsSuch) {
    // With exceptions off the parser returns a discarded value instead of throwing. The lone
    // surrogate is what makes this text fail; `parse_page_json` is bypassed here because it would
    // replace the surrogate and the payload would parse.
    const Json unparsed = Json::parse(R"({"label": "\ud800"})", nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(unparsed.is_discarded());
    EXPECT_EQ(rejected(route("show_window", unparsed)), "invalid JSON payload");
    EXPECT_EQ(rejected(route("window.is_visible", unparsed)), "invalid JSON payload");
    // The policy still answers first for a name it does not admit.
    EXPECT_EQ(rejected(route("window.set_size", unparsed)), "Command window.set_size not allowed by ACL");
    // JSON null is a payload like any other.
    EXPECT_EQ(rejected(route("show_window", Json())),
              "invalid args `label` for command `show_window`: command show_window missing required key label");
}

// Every string the shell keeps for the page has a bound; one byte more is refused with the
// key and the bound named, and the bound itself is accepted.
TEST_F(RouterLimits, KeptStringsHaveBounds) {
    using dispatch::max_event_name_bytes;
    using dispatch::max_identifier_bytes;
    using dispatch::max_notification_body_bytes;
    using dispatch::max_shown_text_bytes;
    struct Case {
        std::string command;
        std::string key;
        std::size_t limit;
        Json others;  // the other arguments the call needs
    };
    // `others` holds valid values for the remaining arguments, so that the overlong one is what
    // gets refused. `menu.new` has two rows for `text` because the item and predefined kinds are
    // both checked.
    const std::vector<Case> cases{
        {"event.listen", "event", max_event_name_bytes, {{"handler", 1}}},
        {"event.unlisten", "event", max_event_name_bytes, {{"eventId", 1}}},
        {"event.emit", "event", max_event_name_bytes, Json::object()},
        {"event.emit_to", "event", max_event_name_bytes, {{"target", "main"}}},
        {"set_tray_title", "text", dispatch::max_tray_title_bytes, Json::object()},
        {"menu.new", "id", max_identifier_bytes, {{"kind", "menu"}}},
        {"menu.new", "text", max_shown_text_bytes, {{"kind", "item"}}},
        {"menu.new", "text", max_shown_text_bytes, {{"kind", "predefined"}, {"predefined", "copy"}}},
        {"menu.new", "accelerator", max_shown_text_bytes, {{"kind", "item"}, {"text", "t"}}},
        {"tray.new", "id", max_identifier_bytes, Json::object()},
        {"tray.new", "tooltip", max_shown_text_bytes, Json::object()},
        {"tray.new", "title", max_shown_text_bytes, Json::object()},
        {"notification.show", "title", max_shown_text_bytes, Json::object()},
        {"notification.show", "body", max_notification_body_bytes, {{"title", "t"}}},
        {"notification.show", "icon", max_shown_text_bytes, {{"title", "t"}}},
    };
    for (const auto& c : cases) {
        Json args = c.others;
        // The letter `a` is one byte, so the value is exactly one byte over the bound and the
        // message must give `limit + 1` as its length.
        args[c.key] = std::string(c.limit + 1, 'a');
        const Reply refused = route(c.command, args);
        EXPECT_EQ(refused.code, FailureCode::invalid_args) << c.command << " " << c.key;
        EXPECT_EQ(rejected(refused), "invalid args `" + c.key + "` for command `" + c.command + "`: the value is " +
                                         std::to_string(c.limit + 1) + " bytes long, longer than the " +
                                         std::to_string(c.limit) + " bytes the shell keeps");
    }
    // The refused `event.listen` and `event.emit` calls must leave nothing behind: no subscription
    // stored and no event sent.
    EXPECT_TRUE(listeners.size() == 0 && app.base.emitted.empty());
    // At the bound, a name is one like any other (an accelerator is then judged as a key).
    EXPECT_EQ(ok(route("event.listen", Json{{"event", std::string(max_event_name_bytes, 'a')}, {"handler", 1}})), 1);
    EXPECT_EQ(ok(route("set_tray_title", Json{{"text", std::string(dispatch::max_tray_title_bytes, 'a')}})), nullptr);
    // The bound counts bytes, not letters.
    std::string letters;
    // The letter takes two bytes in UTF-8, so 2049 of them make 4098 bytes: over the bound of
    // 4096, though the number of letters is far below it.
    for (int i = 0; i < 2049; ++i) letters += "ş";
    EXPECT_EQ(rejected(route("tray.new", Json{{"title", letters}})),
              "invalid args `title` for command `tray.new`: the value is 4098 bytes long, longer than the 4096 bytes "
              "the shell keeps");
}

TEST_F(RouterLimits, ADocumentHoldsAtMostTenThousandSubscriptions) {
    // Filled directly instead of through the router. Odd handlers listen to `dt-a` and even ones
    // to `dt-b`, 5000 each, so the bound is shown to cover all event names together and not each
    // name by itself.
    for (std::int64_t handler = 1; handler <= 10000; ++handler) {
        ASSERT_TRUE(listeners.listen(handler % 2 ? "dt-a" : "dt-b", handler));
    }
    const std::string full =
        "the page listens 10000 times already, the most it may; stop listening with event.unlisten first";
    const Reply refused = route("event.listen", Json{{"event", "dt-c"}, {"handler", 10001}});
    EXPECT_EQ(refused.code, FailureCode::failed);
    EXPECT_EQ(rejected(refused), full);
    // The refusal comes before anything is stored, so the new event name is unknown afterwards.
    EXPECT_FALSE(listeners.listens("dt-c"));
    // Listening again as before is no new subscription; one taken back makes room.
    EXPECT_EQ(ok(route("event.listen", Json{{"event", "dt-a"}, {"handler", 1}})), 1);
    // Handler 1 is odd and so belongs to `dt-a`. Taking it back leaves 9999 subscriptions; handler
    // 10001 fills the free place and 10002 is refused again.
    EXPECT_EQ(ok(route("event.unlisten", Json{{"event", "dt-a"}, {"eventId", 1}})), nullptr);
    EXPECT_EQ(ok(route("event.listen", Json{{"event", "dt-c"}, {"handler", 10001}})), 10001);
    EXPECT_EQ(rejected(route("event.listen", Json{{"event", "dt-c"}, {"handler", 10002}})), full);
    EXPECT_EQ(listeners.size(), 10000u);
    // A new document starts with none.
    listeners.clear();
    EXPECT_EQ(ok(route("event.listen", Json{{"event", "dt-c"}, {"handler", 10002}})), 10002);
}

TEST(ResourceCaps, AtMostTenThousandLiveHandles) {
    ResourceTable table;
    std::vector<std::shared_ptr<int>> objects;
    for (std::size_t i = 0; i < resources::max_live_handles; ++i) {
        // The test keeps its own reference to each object so that one of them can be offered to
        // the table a second time below.
        objects.push_back(std::make_shared<int>(int(i)));
        ASSERT_TRUE(table.add(ResourceKind::menu, objects.back()));
    }
    const std::string full = "the page holds 10000 resources, the most it may; release some with resources.close first";
    EXPECT_EQ(table.add(ResourceKind::menu, std::make_shared<int>(-1)).error(), full);
    // `room` gives the same error as a failing `add`, so a caller can ask before it creates
    // something it could not store.
    EXPECT_EQ(table.room().error(), full);
    // An object that has a handle keeps it, even in a full table.
    EXPECT_EQ(table.add(ResourceKind::menu, objects[5]).value(), 6u);
    // Closing one handle makes room for one more object, but the freed number 1 is not given out
    // again: the next handle is 10001. The refused `add` above used up no number.
    ASSERT_TRUE(table.close(1));
    EXPECT_TRUE(table.room());
    EXPECT_EQ(table.add(ResourceKind::menu, std::make_shared<int>(-1)).value(), 10001u);
    table.clear_for_page();
    EXPECT_TRUE(table.room());
}

TEST(ResourceCaps, ImagesCountUntilTheirLastHolderLetsGo) {
    resources::ImageBudget budget;
    // Width and height stay unset, since the budget counts the bytes in `rgba`.
    const auto image = [](std::size_t bytes) {
        resources::RgbaImage made;
        made.rgba.resize(bytes);
        return made;
    };
    // A quarter is 268435456 / 4 = 67108864 bytes, so four images reach the bound exactly and a
    // single byte more is refused.
    const std::uint64_t quarter = resources::max_image_bytes / 4;
    std::vector<std::shared_ptr<const resources::RgbaImage>> held;
    for (int i = 0; i < 4; ++i) held.push_back(budget.hold(image(quarter)).value());
    EXPECT_EQ(budget.held(), resources::max_image_bytes);
    EXPECT_EQ(budget.hold(image(1)).error(),
              "the page's images would take more than 268435456 bytes (256 MiB) in all; release some with "
              "resources.close first");
    // An icon that still shows an image keeps it counted after the handle went.
    auto shown = held.back();
    // The fourth image now has `shown` as its last holder, so its quarter still counts and one
    // more byte is refused. Only `shown.reset()` brings the total down to three quarters.
    held.pop_back();
    EXPECT_FALSE(budget.hold(image(1)));
    shown.reset();
    EXPECT_EQ(budget.held(), 3 * quarter);
    EXPECT_TRUE(budget.hold(image(quarter)));  // released at once: nothing holds it
    EXPECT_EQ(budget.held(), 3 * quarter);
    // An image may outlive its budget.
    auto survivor = std::make_unique<resources::ImageBudget>();
    auto kept = survivor->hold(image(16)).value();
    // The budget goes first and the image after it, so the image's release runs when there is no
    // budget left to update. No value is compared: the test passes if the release does not touch
    // the destroyed budget.
    survivor.reset();
    kept.reset();
}

TEST_F(RouterLimits, ImageOperationsAreRefusedPastTheBudget) {
    // Four of the largest images fill the budget.
    const auto big = [] {
        // 4096 x 4096 pixels of four bytes are 67108864 bytes, a quarter of the budget. The size
        // of the vector has to match the width and height passed with it.
        return resources::make_rgba_image(std::vector<std::uint8_t>(4096u * 4096u * 4u), 4096, 4096);
    };
    std::vector<std::shared_ptr<const resources::RgbaImage>> four;
    for (int i = 0; i < 4; ++i) four.push_back(resources.image_budget().hold(big().value()).value());
    // One pixel is four bytes, yet even that does not fit. The operation reports the budget's own
    // text as an invalid `rgba` argument.
    EXPECT_EQ(rejected(call("image.new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}})),
              "invalid args `rgba` for command `image.new`: the page's images would take more than 268435456 bytes "
              "(256 MiB) in all; release some with resources.close first");
    four.pop_back();
    EXPECT_EQ(ok(call("image.new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}))["width"], 1);
}

// A clock the test moves, and a desktop whose timers the test fires.
class Throttle : public ::testing::Test {
protected:
    using Clock = window_state::SaveThrottle::Clock;
    Clock::time_point now = Clock::time_point() + std::chrono::hours(1);
    fakes::DesktopFake app;
    // The throttle asks this function for the time whenever it needs it, so a change to `now`
    // takes effect at once.
    window_state::SaveThrottle throttle{[this] { return now; }};
    // The write callback reads this when it runs, not when the save was requested. `written`
    // therefore shows which state was current at the moment of each write.
    int state = 0;
    std::vector<int> written;
    // The result of the write callback. The throttle hands it to the calls that the write serves,
    // and `answers` collects one entry for each call answered.
    bool writable = true;
    std::vector<bool> answers;

    void save() {
        throttle.request(
            app,
            [this] {
                written.push_back(state);
                return writable;
            },
            [this](bool ok) { answers.push_back(ok); });
    }
    void advance(int ms) { now += std::chrono::milliseconds(ms); }
    // Runs the timers that are set, whatever their delay, and leaves the clock alone. The list is
    // moved out first so that a callback may set a new timer without changing the list being
    // walked; a timer set that way waits for the next `fire_timers`.
    void fire_timers() {
        auto timers = std::move(app.timers);
        app.timers.clear();
        for (auto& timer : timers) timer.second();
    }
};

TEST_F(Throttle, ABurstCostsOneWriteAndTheLastStateIsWritten) {
    app.has_timers = true;
    save();
    EXPECT_EQ(written, std::vector<int>{0});
    EXPECT_EQ(answers, std::vector<bool>{true});

    // The first call of the burst comes 10 ms after the write at the start and has to wait, so its
    // timer is set for the remaining 1000 - 10 = 990 ms. The other 49 calls join it and set no
    // timer of their own.
    for (int i = 1; i <= 50; ++i) {
        advance(10);
        state = i;
        save();
    }
    EXPECT_EQ(written, std::vector<int>{0});
    // One timer, set by the first call that had to wait, for the end of the second.
    ASSERT_EQ(app.timers.size(), 1u);
    EXPECT_EQ(app.timers.front().first, std::chrono::milliseconds(990));
    advance(490);
    fire_timers();
    // One write serves the whole burst and stores state 50, the latest; states 1 to 49 are never
    // written. Each of the 50 waiting calls still gets its answer, which with the first call makes
    // 51.
    EXPECT_EQ(written, (std::vector<int>{0, 50}));
    EXPECT_EQ(answers, std::vector<bool>(51, true));

    // A second later a call writes at once again.
    advance(1000);
    state = 51;
    save();
    EXPECT_EQ(written, (std::vector<int>{0, 50, 51}));
    EXPECT_TRUE(app.timers.empty());
}

TEST_F(Throttle, AFailedWriteIsEveryWaitingCallsAnswer) {
    app.has_timers = true;
    save();
    writable = false;
    advance(1);
    save();
    save();
    // Both waiting calls share this one write, so its failure answers both with false. The first
    // call keeps the true it was given before `writable` changed.
    fire_timers();
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
}

TEST_F(Throttle, TheExitAnswersWhatWaits) {
    app.has_timers = true;
    save();
    advance(1);
    save();
    EXPECT_EQ(throttle.waiting(), 1u);
    // Answers the waiting call with the given value and does not run its write callback, which is
    // why `written` still holds just the first state at the end.
    throttle.settle(true);
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    // The timer that was set no longer writes.
    fire_timers();
    EXPECT_EQ(written, std::vector<int>{0});
}

TEST_F(Throttle, WithoutTimersEveryCallWrites) {
    app.has_timers = false;
    // The clock stands still, so the second and third calls come too early for another write. With
    // no timer to finish the job later, they must write at once or their state would be lost.
    for (int i = 0; i < 3; ++i) save();
    EXPECT_EQ(written.size(), 3u);
    EXPECT_EQ(answers.size(), 3u);
}

TEST_F(Throttle, ATimerMayOutliveTheThrottle) {
    app.has_timers = true;
    auto short_lived = std::make_unique<window_state::SaveThrottle>([this] { return now; });
    const auto write = [] { return true; };
    short_lived->request(app, write, [](bool) {});
    // The first request writes at once; this one has to wait and leaves a timer with the desktop.
    // That timer fires after the throttle is destroyed and must notice this instead of using it.
    short_lived->request(app, write, [](bool) {});
    short_lived.reset();
    fire_timers();
}

}  // namespace
}  // namespace dorvatak
