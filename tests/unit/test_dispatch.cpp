/*
 * Decodes page-call arguments on their own, then runs the shell's commands end to end against a
 * fake window and a fake tray. The first half passes built payloads to the decoders and compares
 * the value or the exact rejection text, which the helpers missing, from_bytes and wrong_type
 * compose. The second half works through the Dispatcher fixture: dispatch looks a name up in the
 * registry, runs its handler and leaves the reply in log, after which the test reads that reply
 * and the requests the window recorded. The log grows from call to call, so loops clear it before
 * each dispatch.
 */
#include "page_calls/commands/page_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fake_desktop.hpp"
#include "music/music_library.hpp"
#include "page_calls/arguments/arguments.hpp"
#include "tray/tray_menu.hpp"

namespace dorvatak {
namespace {

using fakes::FakeApplication;
using fakes::FakeWindow;
using fakes::ReplyLog;

// Picks the variant's alternative by index instead of by conversion, so even null, a bare string
// or an array is wrapped as a JSON payload.
Payload json(Json value) { return Payload(std::in_place_index<0>, std::move(value)); }
// The content is of no interest to the tests: a bytes payload has no keys, so an empty one is
// treated just like the default.
Payload bytes(Bytes value = {1, 2, 3}) { return Payload(std::in_place_index<1>, std::move(value)); }

// The text for a key that is not there. It is also expected when the JSON payload is not an object
// and so cannot have keys. For "cmd" and "key" it ends in "command cmd missing required key key".
std::string missing(std::string_view command, std::string_view key) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: command " +
           std::string(command) + " missing required key " + std::string(key);
}

// The text for a payload that arrived as raw bytes. It differs from that of an absent key, so the
// caller learns that the form of the call was wrong and not its content.
std::string from_bytes(std::string_view command, std::string_view key) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: command " +
           std::string(command) + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

// Adds the common prefix to a reason that the caller spells out, both for a value of the wrong
// type and for an integer out of range.
std::string wrong_type(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// ---------------------------------------------------------------------------------------
// Argument decoding on its own.

struct ArgumentCase {
    // Shown by SCOPED_TRACE, so a failure inside the loop names its row.
    const char* name;
    Payload payload;
    std::optional<std::string> string_value;  // what string_argument yields, if it succeeds
    // When this is empty, number_error must hold the exact text, and the same goes for
    // string_value and string_error. In no row are both values set, since no JSON value is a
    // string and a number at once.
    std::optional<double> number_value;       // what number_argument yields, if it succeeds
    std::string string_error;                 // the rejection text otherwise
    std::string number_error;
};

// One table serves both decoders, so each payload states what it gives as a string and what as a
// number. Nothing is converted between the two: "400" is no number and 1 is no string.
std::vector<ArgumentCase> argument_cases() {
    const std::string c = "cmd";
    const std::string k = "key";
    // Takes the fixed command and key by reference; it is used only while this function runs, so
    // the references stay valid.
    const auto type = [&](std::string found, std::string expected) {
        return wrong_type(c, k, "invalid type: " + found + ", expected " + expected);
    };
    // The rejection text shows how the value was stored. An integer too large for 64 bits is
    // parsed as floating point and reported as `1.2345678901234568e+29`, and 400.0 keeps its ".0"
    // to tell it from an integer. Strings are quoted and escaped, while arrays and objects are
    // named only as sequence and map. The largest unsigned integer has no double of its own and
    // becomes 2^64, as does the literal it is compared with.
    return {
        {"string", json({{"key", "hello"}}), "hello", std::nullopt, "", type("string \"hello\"", "a number")},
        {"empty string", json({{"key", ""}}), "", std::nullopt, "", type("string \"\"", "a number")},
        {"digits in a string", json({{"key", "400"}}), "400", std::nullopt, "", type("string \"400\"", "a number")},
        {"string with quotes", json({{"key", "a\"b"}}), "a\"b", std::nullopt, "",
         type("string \"a\\\"b\"", "a number")},
        {"positive integer", json({{"key", 1}}), std::nullopt, 1.0, type("integer `1`", "a string"), ""},
        {"negative integer", json({{"key", -7}}), std::nullopt, -7.0, type("integer `-7`", "a string"), ""},
        {"largest unsigned integer", json({{"key", std::numeric_limits<std::uint64_t>::max()}}), std::nullopt,
         18446744073709551615.0, type("integer `18446744073709551615`", "a string"), ""},
        {"smallest signed integer", json({{"key", std::numeric_limits<std::int64_t>::min()}}), std::nullopt,
         -9223372036854775808.0, type("integer `-9223372036854775808`", "a string"), ""},
        {"integer beyond 64 bits", json(Json::parse(R"({"key": 123456789012345678901234567890})")), std::nullopt,
         123456789012345678901234567890.0, type("floating point `1.2345678901234568e+29`", "a string"), ""},
        {"fraction", json({{"key", 1.5}}), std::nullopt, 1.5, type("floating point `1.5`", "a string"), ""},
        {"whole float", json({{"key", 400.0}}), std::nullopt, 400.0, type("floating point `400.0`", "a string"), ""},
        {"null", json({{"key", nullptr}}), std::nullopt, std::nullopt, type("null", "a string"),
         type("null", "a number")},
        {"true", json({{"key", true}}), std::nullopt, std::nullopt, type("boolean `true`", "a string"),
         type("boolean `true`", "a number")},
        {"false", json({{"key", false}}), std::nullopt, std::nullopt, type("boolean `false`", "a string"),
         type("boolean `false`", "a number")},
        {"array", json({{"key", {1, 2}}}), std::nullopt, std::nullopt, type("sequence", "a string"),
         type("sequence", "a number")},
        {"empty array", json({{"key", Json::array()}}), std::nullopt, std::nullopt, type("sequence", "a string"),
         type("sequence", "a number")},
        {"object", json({{"key", {{"a", 1}}}}), std::nullopt, std::nullopt, type("map", "a string"),
         type("map", "a number")},
        {"absent", json({{"other", "x"}}), std::nullopt, std::nullopt, missing(c, k), missing(c, k)},
        {"empty object", json(Json::object()), std::nullopt, std::nullopt, missing(c, k), missing(c, k)},
        {"key differs in case", json({{"Key", "x"}}), std::nullopt, std::nullopt, missing(c, k), missing(c, k)},
        {"payload is null", json(nullptr), std::nullopt, std::nullopt, missing(c, k), missing(c, k)},
        {"payload is an array", json({"key", "x"}), std::nullopt, std::nullopt, missing(c, k), missing(c, k)},
        {"payload is a string", json("key"), std::nullopt, std::nullopt, missing(c, k), missing(c, k)},
        {"bytes payload", bytes(), std::nullopt, std::nullopt, from_bytes(c, k), from_bytes(c, k)},
        {"empty bytes payload", bytes({}), std::nullopt, std::nullopt, from_bytes(c, k), from_bytes(c, k)},
        {"extra members", json({{"a", 1}, {"key", "v"}, {"z", nullptr}}), "v", std::nullopt, "",
         type("string \"v\"", "a number")},
    };
}

// Both decoders read the same payload in turn.
TEST(ArgumentDecoding, StringAndNumberOverEveryKindOfValue) {
    for (const auto& test : argument_cases()) {
        SCOPED_TRACE(test.name);
        const auto text = dispatch::string_argument(test.payload, "cmd", "key");
        // The expected value decides which branch applies. An empty string is still a value, so
        // the optional is tested and not the text in it.
        if (test.string_value) {
            ASSERT_TRUE(text.ok()) << text.error();
            EXPECT_EQ(text.value(), *test.string_value);
        } else {
            ASSERT_FALSE(text.ok());
            EXPECT_EQ(text.error(), test.string_error);
        }
        const auto number = dispatch::number_argument(test.payload, "cmd", "key");
        if (test.number_value) {
            ASSERT_TRUE(number.ok()) << number.error();
            EXPECT_EQ(number.value(), *test.number_value);
        } else {
            ASSERT_FALSE(number.ok());
            EXPECT_EQ(number.error(), test.number_error);
        }
    }
}

TEST(ArgumentDecoding, IntegerNearestDouble) {
    // 2^53 + 1 has no double of its own; it becomes the nearest one.
    const auto number = dispatch::number_argument(json({{"key", 9007199254740993LL}}), "cmd", "key");
    ASSERT_TRUE(number.ok());
    // 9007199254740993 lies midway between the doubles 9007199254740992 and 9007199254740994, and
    // the tie goes to the one with the even significand.
    EXPECT_EQ(number.value(), 9007199254740992.0);
}

// The byte 0xFF cannot occur in UTF-8. The message puts U+FFFD in its place, the bytes EF BF BD,
// so the rejection is itself valid text and can be sent to the page.
TEST(ArgumentDecoding, BrokenTextInAMismatchDoesNotThrow) {
    const auto number = dispatch::number_argument(json({{"key", std::string("a\xff")}}), "cmd", "key");
    ASSERT_FALSE(number.ok());
    EXPECT_EQ(number.error(), wrong_type("cmd", "key", "invalid type: string \"a\xEF\xBF\xBD\", expected a number"));
}

// Neither decoder is lenient: 1 does not pass for true, and 3.0 does not pass for the integer 3
// although it is whole.
TEST(ArgumentDecoding, BooleanAndInteger) {
    const auto t = dispatch::boolean_argument(json({{"key", true}}), "cmd", "key");
    ASSERT_TRUE(t.ok());
    EXPECT_TRUE(t.value());
    EXPECT_EQ(dispatch::boolean_argument(json({{"key", 1}}), "cmd", "key").error(),
              wrong_type("cmd", "key", "invalid type: integer `1`, expected a boolean"));

    struct IntegerCase {
        const char* name;
        Json value;
        std::optional<std::int64_t> expected;
        std::string reason;
    };
    // The range is that of a signed 64-bit integer, both ends included. One more than the largest,
    // 9223372036854775808, is still an integer, so it is reported as an invalid value with the
    // permitted range and not as an invalid type.
    const std::vector<IntegerCase> cases = {
        {"small", 42, 42, ""},
        {"negative", -42, -42, ""},
        {"largest signed", std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), ""},
        {"smallest signed", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min(), ""},
        {"one beyond signed", std::uint64_t{9223372036854775808ULL}, std::nullopt,
         "invalid value: integer `9223372036854775808`, expected an integer between -9223372036854775808 and "
         "9223372036854775807"},
        {"whole float", 3.0, std::nullopt, "invalid type: floating point `3.0`, expected an integer"},
        {"string", "3", std::nullopt, "invalid type: string \"3\", expected an integer"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto n = dispatch::integer_argument(json({{"key", test.value}}), "cmd", "key");
        if (test.expected) {
            ASSERT_TRUE(n.ok()) << n.error();
            EXPECT_EQ(n.value(), *test.expected);
        } else {
            ASSERT_FALSE(n.ok());
            EXPECT_EQ(n.error(), wrong_type("cmd", "key", test.reason));
        }
    }
}

// An absent key, a null and a JSON payload that is not an object all succeed with no value.
// Optional does not mean lenient, though: a value of the wrong type and a bytes payload are
// rejected with the same texts as for a required argument.
TEST(ArgumentDecoding, OptionalForms) {
    struct OptionalCase {
        const char* name;
        Payload payload;
        std::optional<std::string> expected;
        std::string error;  // empty when it succeeds
    };
    const std::vector<OptionalCase> cases = {
        {"present", json({{"key", "v"}}), "v", ""},
        {"absent", json({{"other", "v"}}), std::nullopt, ""},
        {"null", json({{"key", nullptr}}), std::nullopt, ""},
        {"payload not an object", json(nullptr), std::nullopt, ""},
        {"wrong type", json({{"key", 5}}), std::nullopt,
         wrong_type("cmd", "key", "invalid type: integer `5`, expected a string")},
        {"bytes payload", bytes(), std::nullopt, from_bytes("cmd", "key")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto value = dispatch::optional_string_argument(test.payload, "cmd", "key");
        if (!test.error.empty()) {
            ASSERT_FALSE(value.ok());
            EXPECT_EQ(value.error(), test.error);
            // A rejected result has no value to compare, so the row ends here.
            continue;
        }
        ASSERT_TRUE(value.ok()) << value.error();
        EXPECT_EQ(value.value(), test.expected);
    }
    // The numeric form takes an integer as well and yields it as a double.
    const auto number = dispatch::optional_number_argument(json({{"key", 2}}), "cmd", "key");
    ASSERT_TRUE(number.ok());
    EXPECT_EQ(number.value(), 2.0);
}

// json_argument returns a pointer to the member and makes no copy, so the payload has to outlive
// the result.
TEST(ArgumentDecoding, JsonArgumentPointsIntoThePayload) {
    const Payload payload = json({{"key", {{"x", 1}}}, {"null", nullptr}});
    const auto value = dispatch::json_argument(payload, "cmd", "key");
    ASSERT_TRUE(value.ok());
    // Compares addresses, not contents: an equal copy elsewhere would fail.
    EXPECT_EQ(value.value(), &std::get<Json>(payload)["key"]);
    const auto null = dispatch::json_argument(payload, "cmd", "null");
    ASSERT_TRUE(null.ok());
    // A null member counts as present here and is returned as it is, unlike in the optional forms,
    // where null means no value. Only a key that is not there is rejected.
    EXPECT_TRUE(null.value()->is_null());
    EXPECT_EQ(dispatch::json_argument(payload, "cmd", "gone").error(), missing("cmd", "gone"));
}

// ---------------------------------------------------------------------------------------
// The shell's commands, as the registry of page calls holds them.

// Whether the registry had a handler for the name and ran it.
enum class Dispatch { handled, not_handled };

// Gives each test a registry with the shell's commands, an application with one window called
// "main", and a log for the replies. GoogleTest builds a new fixture for each test, so nothing
// carries over between tests, only between the dispatches within one.
class Dispatcher : public ::testing::Test {
protected:
    // The reference is bound to a window that app creates, which requires app to be declared, and
    // so constructed, before main.
    Dispatcher() : main(app.add_window("main")) {
        // The clamp test rests on these numbers: a window at (2850, 20) has to move to (2800, 50),
        // the 50 being the one given here.
        main.monitor = Monitor{"m", {}, {0, 50, 2880, 1750}, 2};
        dispatch::add_page_commands(commands);
    }

    // Runs one call as the page would make it and reports whether a handler was found. Not finding
    // one sends no reply; the test sees that from the two members set below.
    Dispatch dispatch(std::string command, Payload payload) {
        Invocation invocation{std::move(command), std::move(payload), log.responder()};
        // The name was moved into the invocation, so the lookup has to read it from there and not
        // from the parameter.
        const bridge::CallEntry* entry = commands.find(invocation.command);
        if (entry) entry->handler(invocation, app);
        // Both are read while the invocation still lives. Whatever its destruction may add to the
        // log is therefore left out, and the tests can tell a handler's own answer from one that
        // comes with the end of the call.
        responder_answered = invocation.responder.answered();
        deliveries_before_drop = log.replies.size();
        return entry ? Dispatch::handled : Dispatch::not_handled;
    }

    // The one reply, which must be there.
    const Reply& reply() {
        // EXPECT records a failure but does not return, and front() needs an element. Callers
        // therefore assert the number of replies first.
        EXPECT_EQ(log.replies.size(), 1u);
        return log.replies.front();
    }
    // The reply of a command that has nothing to return. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void expect_null() {
        ASSERT_EQ(log.replies.size(), 1u);
        EXPECT_EQ(reply().kind, Reply::Kind::resolved);
        EXPECT_EQ(reply().value.dump(), "null");
    }
    void expect_rejected(const std::string& text) {
        ASSERT_EQ(log.replies.size(), 1u);
        EXPECT_EQ(reply().kind, Reply::Kind::rejected);
        // Compares the serialised forms, so the expected text gets the same quotes and escapes as
        // the reply.
        EXPECT_EQ(reply().value.dump(), Json(text).dump());
    }

    // Filled once in the constructor and only searched afterwards.
    bridge::CallRegistry commands;
    FakeApplication app;
    // Lets tests set the window's state and read its requests without looking it up each time. It
    // refers to the window added to app.
    FakeWindow& main;
    ReplyLog log;
    // Overwritten by each dispatch, so it describes the latest call only.
    bool responder_answered = false;
    std::size_t deliveries_before_drop = 0;
};

// Names are matched exactly: another case, a trailing space, a part of a name or a hyphen for the
// underscore finds nothing. The payload would suit show_window, so only the name can be the cause.
TEST_F(Dispatcher, UnknownNamesAreNotHandledAndLeftUnanswered) {
    for (const char* name : {"", "show", "Show_window", "SHOW_WINDOW", "show_window ", "show_windows", "klasik_File",
                             "clamp-window", "window.show"}) {
        SCOPED_TRACE(name);
        log.replies.clear();
        EXPECT_EQ(dispatch(name, json({{"label", "main"}})), Dispatch::not_handled);
        EXPECT_FALSE(responder_answered);
        // No reply came while the invocation lived; the registry leaves it to its caller to answer
        // an unknown name.
        EXPECT_EQ(deliveries_before_drop, 0u);
    }
    // A name with a zero byte inside is not the same name either.
    log.replies.clear();
    // "show_window" has 11 characters, and the explicit length 12 keeps the zero byte in the
    // string. A comparison that stopped at the zero would wrongly find the command.
    EXPECT_EQ(dispatch(std::string("show_window\0", 12), json({{"label", "main"}})), Dispatch::not_handled);
    EXPECT_EQ(deliveries_before_drop, 0u);
    EXPECT_TRUE(main.requests.empty());
    EXPECT_EQ(dispatch::command_not_found_text("Show_window"), "Command Show_window not found");
}

TEST_F(Dispatcher, ShowWindow) {
    main.visible = false;
    // The extra member is ignored. Showing has to come before focusing, and the comparison with
    // the ordered list checks that order.
    EXPECT_EQ(dispatch("show_window", json({{"label", "main"}, {"extra", {1, 2}}})), Dispatch::handled);
    expect_null();
    EXPECT_EQ(main.requests, (std::vector<std::string>{"show", "focus"}));
    EXPECT_TRUE(main.visible);
}

TEST_F(Dispatcher, HideWindow) {
    EXPECT_EQ(dispatch("hide_window", json({{"label", "main"}})), Dispatch::handled);
    expect_null();
    EXPECT_EQ(main.requests, (std::vector<std::string>{"hide"}));
}

// A label that names no window is not an error: the command is handled, does nothing and replies
// null. Labels are matched exactly too, so "Main" and "main " do not reach the window "main".
TEST_F(Dispatcher, ShowAndHideOfAWindowThatDoesNotExist) {
    for (const char* command : {"show_window", "hide_window"}) {
        for (const char* label : {"", "other", "Main", "main "}) {
            SCOPED_TRACE(std::string(command) + " '" + label + "'");
            log.replies.clear();
            EXPECT_EQ(dispatch(command, json({{"label", label}})), Dispatch::handled);
            expect_null();
        }
    }
    // Checked after the loop without clearing in between, so a request from any of the eight calls
    // would show.
    EXPECT_TRUE(main.requests.empty());
}

TEST_F(Dispatcher, WindowCommandsWithoutTheMainWindowStillReplyNull) {
    // From here on the test looks only at the replies and no longer touches the member main, whose
    // window has been taken out of the application.
    app.remove_window("main");
    // The arguments are valid in each row, so a rejection could only come from the absent window.
    // No tray was set up either, and set_tray_title replies null all the same.
    for (const auto& [command, payload] : std::vector<std::pair<std::string, Json>>{
             {"show_window", {{"label", "main"}}},
             {"hide_window", {{"label", "main"}}},
             {"clamp_window", Json::object()},
             {"restore_window", Json::object()},
             {"compact_window", {{"width", 1}, {"height", 2}}},
             {"set_tray_title", {{"text", "x"}}},
         }) {
        SCOPED_TRACE(command);
        log.replies.clear();
        EXPECT_EQ(dispatch(command, json(payload)), Dispatch::handled);
        expect_null();
    }
}

// Every command with arguments, given bad ones: the rejection text, and no request at all.
TEST_F(Dispatcher, ArgumentRejections) {
    struct RejectionCase {
        std::string command;
        Payload payload;
        std::string text;
    };
    // Shortens the rows below: it adds "invalid type: " and leaves the prefix to wrong_type.
    const auto type = [](std::string command, std::string key, std::string reason) {
        return wrong_type(command, key, "invalid type: " + reason);
    };
    // The arguments of compact_window are decoded in order, width before height, and the first
    // fault ends the call. With only a height of 300 the text names width, and with a width of 400
    // alone it names height.
    const std::vector<RejectionCase> cases = {
        {"show_window", json(Json::object()), missing("show_window", "label")},
        {"show_window", json(nullptr), missing("show_window", "label")},
        {"show_window", json({{"Label", "main"}}), missing("show_window", "label")},
        {"show_window", bytes(), from_bytes("show_window", "label")},
        {"show_window", json({{"label", nullptr}}), type("show_window", "label", "null, expected a string")},
        {"hide_window", json({{"window", "main"}}), missing("hide_window", "label")},
        {"hide_window", bytes(), from_bytes("hide_window", "label")},
        {"hide_window", json({{"label", 1}}), type("hide_window", "label", "integer `1`, expected a string")},
        {"hide_window", json({{"label", true}}), type("hide_window", "label", "boolean `true`, expected a string")},
        {"hide_window", json({{"label", {"main"}}}), type("hide_window", "label", "sequence, expected a string")},
        {"hide_window", json({{"label", {{"name", "main"}}}}), type("hide_window", "label", "map, expected a string")},
        {"klasik_file", json(Json::object()), missing("klasik_file", "name")},
        {"klasik_file", bytes(), from_bytes("klasik_file", "name")},
        {"klasik_file", json({{"name", 3}}), type("klasik_file", "name", "integer `3`, expected a string")},
        {"set_tray_title", json(Json::object()), missing("set_tray_title", "text")},
        {"set_tray_title", bytes(), from_bytes("set_tray_title", "text")},
        {"set_tray_title", json({{"text", 0.5}}),
         type("set_tray_title", "text", "floating point `0.5`, expected a string")},
        {"compact_window", json(Json::object()), missing("compact_window", "width")},
        {"compact_window", bytes(), from_bytes("compact_window", "width")},
        {"compact_window", json({{"width", 400}}), missing("compact_window", "height")},
        {"compact_window", json({{"height", 300}}), missing("compact_window", "width")},
        {"compact_window", json({{"width", "400"}, {"height", 300}}),
         type("compact_window", "width", "string \"400\", expected a number")},
        // "width" fails first, so "height" is never examined: its own fault is not reported.
        {"compact_window", json({{"width", "400"}}),
         type("compact_window", "width", "string \"400\", expected a number")},
        {"compact_window", json({{"width", "400"}, {"height", "300"}}),
         type("compact_window", "width", "string \"400\", expected a number")},
        {"compact_window", json({{"width", 400}, {"height", nullptr}}),
         type("compact_window", "height", "null, expected a number")},
        {"compact_window", json({{"width", false}, {"height", 1}}),
         type("compact_window", "width", "boolean `false`, expected a number")},
        {"compact_window", json({{"width", 1}, {"height", {1}}}),
         type("compact_window", "height", "sequence, expected a number")},
        {"compact_window", json({{"width", Json::object()}, {"height", 1}}),
         type("compact_window", "width", "map, expected a number")},
    };
    // The tray has to exist for this test: without it, a set_tray_title that went ahead despite a
    // bad argument would leave no request to find.
    app.icon = Icon{};
    ASSERT_TRUE(tray::setup_tray(app).ok());
    for (const auto& test : cases) {
        // Names the row by its command and payload, since several rows share a command.
        SCOPED_TRACE(test.command + " " +
                     (std::holds_alternative<Json>(test.payload) ? std::get<Json>(test.payload).dump() : "bytes"));
        log.replies.clear();
        // A rejected call still counts as handled: the handler was found and gave the rejection
        // itself.
        EXPECT_EQ(dispatch(test.command, test.payload), Dispatch::handled);
        expect_rejected(test.text);
    }
    // The requests were not cleared between rows, so this covers the whole table. Arguments are
    // decoded before anything is done, which is why a valid width with a bad height leaves the
    // window alone.
    EXPECT_TRUE(main.requests.empty());
    EXPECT_TRUE(app.fake_tray("dorvatak-tray")->requests.empty());
}

// Integers and fractions are both accepted and reach the window as doubles, so 400 appears as
// 400.0. Zero, negative and huge sizes pass through unchanged: the command itself sets no range.
TEST_F(Dispatcher, CompactWindowTakesAnyJsonNumber) {
    struct SizeCase {
        Json width;
        Json height;
        std::string request;
    };
    const std::vector<SizeCase> cases = {
        {400, 300, "set_content_size(400.0x300.0)"},
        {360.5, 120.25, "set_content_size(360.5x120.25)"},
        {0, -1, "set_content_size(0.0x-1.0)"},
        {std::numeric_limits<std::uint64_t>::max(), 1e308, "set_content_size(1.8446744073709552e+19x1e+308)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.request);
        log.replies.clear();
        main.requests.clear();
        // The height comes first and a stray member is added, to show that arguments are found by
        // name and not by place.
        EXPECT_EQ(dispatch("compact_window", json({{"height", test.height}, {"width", test.width}, {"x", "y"}})),
                  Dispatch::handled);
        expect_null();
        ASSERT_FALSE(main.requests.empty());
        // Only the last request is compared, which leaves room for others that the command may
        // make before setting the size.
        EXPECT_EQ(main.requests.back(), test.request);
    }
}

// These commands never decode an argument, so even payloads that others reject, such as raw bytes,
// null or a label of the wrong type, must make no difference.
TEST_F(Dispatcher, CommandsWithoutArgumentsIgnoreThePayload) {
    main.position = PhysicalPosition{2850, 20};
    for (const auto& payload :
         {bytes(), bytes({}), json(nullptr), json("text"), json({{"label", 1}, {"width", "x"}})}) {
        log.replies.clear();
        main.requests.clear();
        // Set again for each payload, so that every round starts from a place that needs clamping
        // and does not depend on where the last one left the window.
        main.position = PhysicalPosition{2850, 20};
        EXPECT_EQ(dispatch("clamp_window", payload), Dispatch::handled);
        expect_null();
        // Both coordinates are corrected in a single move: 2850 comes back to 2800 and 20 goes
        // down to 50.
        EXPECT_EQ(main.requests, (std::vector<std::string>{"set_outer_position(2800,50)"}));

        log.replies.clear();
        main.requests.clear();
        EXPECT_EQ(dispatch("restore_window", payload), Dispatch::handled);
        expect_null();
        // Centring has to be the final step of restoring; requests before it are not compared.
        EXPECT_EQ(main.requests.back(), "center");
    }
}

// One text goes to two places, first the title and then the tooltip. The tray has to be set up
// beforehand, since otherwise there is nothing to receive them.
TEST_F(Dispatcher, SetTrayTitle) {
    app.icon = Icon{};
    ASSERT_TRUE(tray::setup_tray(app).ok());
    EXPECT_EQ(dispatch("set_tray_title", json({{"text", "3 yeni"}})), Dispatch::handled);
    expect_null();
    EXPECT_EQ(app.fake_tray("dorvatak-tray")->requests,
              (std::vector<std::string>{"set_title(3 yeni)", "set_tooltip(3 yeni)"}));
}

TEST_F(Dispatcher, KlasikFile) {
    // An unknown name is a rejection with a text for the page, unlike an unknown window label,
    // which is passed over with null.
    EXPECT_EQ(dispatch("klasik_file", json({{"name", "no such track"}})), Dispatch::handled);
    expect_rejected("bilinmeyen parça");

    // The track travels as the library's text itself, which the page receives as a string.
    const auto track = music::klasik_file("klasik-1.mp3");
    ASSERT_TRUE(track.ok());
    // The rejection above is still in the log, and the next assertion expects exactly one reply.
    log.replies.clear();
    EXPECT_EQ(dispatch("klasik_file", json({{"name", "klasik-1.mp3"}, {"label", 1}})), Dispatch::handled);
    ASSERT_EQ(log.replies.size(), 1u);
    EXPECT_EQ(reply().kind, Reply::Kind::resolved);
    // A reply value is either plain text or something else, so the kind is asserted before text()
    // is read.
    ASSERT_TRUE(reply().value.is_text());
    EXPECT_EQ(reply().value.text(), track.value());
    EXPECT_TRUE(main.requests.empty());
}

}  // namespace
}  // namespace dorvatak
