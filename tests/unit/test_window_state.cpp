/*
 * Checks how window records are read from and written to JSON text, and how the service applies
 * and updates them. The service is loaded with saved text first, then told of a created window,
 * which it restores and starts to track; move and resize events and refreshes change the record
 * after that. The fake window logs each request it gets, so the tests can compare the exact order,
 * and its public fields stand for what the toolkit would report. Results are read back through
 * records().
 */
#include "window_state/window_state_service.hpp"

#include <gtest/gtest.h>

#include "fake_desktop.hpp"

namespace dorvatak::window_state {
namespace {

const char* full_record = R"({"main":{"width":1000,"height":700,"x":-40,"y":30,"prev_x":5,"prev_y":6,"maximized":true,)"
                          R"("visible":false,"decorated":false,"fullscreen":true}})";

TEST(WindowRecords, ParsesACompleteFile) {
    const auto records = parse_window_records(full_record);
    ASSERT_EQ(records.size(), 1u);
    // Positional, in the order of the JSON fields: size, place, previous place, then maximized,
    // visible, decorated and fullscreen.
    const WindowRecord expected{1000, 700, -40, 30, 5, 6, true, false, false, true};
    EXPECT_EQ(records.at("main"), expected);
}

// One wrong field discards the whole result instead of being replaced by a default. The numbers
// sit just outside their types: 4294967296 is one more than an unsigned 32-bit width can hold, and
// 2147483648 one more than a signed 32-bit x. A fraction, a number in quotes, 0 in place of false
// and text after the closing brace are refused too.
TEST(WindowRecords, AnythingMalformedMeansNoSavedState) {
    for (
        const char* text : {
            "",
            " ",
            "{",
            "null",
            "[]",
            "\"main\"",
            "{\"main\":1}",
            "{\"main\":{}}",
            R"({"main":{"width":1000}})",
            R"({"main":{"width":"1000","height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}})",
            R"({"main":{"width":-1,"height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}})",
            R"({"main":{"width":4294967296,"height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}})",
            R"({"main":{"width":1000,"height":700,"x":2147483648,"y":0,"prev_x":0,"prev_y":0,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}})",
            R"({"main":{"width":1000.5,"height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}})",
            R"({"main":{"width":1000,"height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,"maximized":0,"visible":true,"decorated":true,"fullscreen":false}})",
            R"({"main":{"width":1000,"height":700,"x":0,"y":0,"prev_x":0,"prev_y":0,"maximized":false,"visible":true,"decorated":true,"fullscreen":false}} trailing)",
            "\xff\xfe{}",
        }) {
        EXPECT_TRUE(parse_window_records(text).empty()) << text;
    }
    // The file is read whole: a truncated copy of a good file is no state either.
    const std::string good = full_record;
    // The loop stops one byte short of the full length, so the longest text tried lacks just the
    // final brace; the full text would parse.
    for (std::size_t n = 0; n < good.size(); ++n) EXPECT_TRUE(parse_window_records(good.substr(0, n)).empty()) << n;
}

// The outermost values that fit are accepted, and so is a height of 0: the parser checks types and
// ranges, not whether a size is usable. A field it does not know is skipped, even when it holds a
// nested list.
TEST(WindowRecords, ExtremesOfEachTypeAreKept) {
    const char* text = R"({"main":{"width":4294967295,"height":0,"x":-2147483648,"y":2147483647,)"
                       R"("prev_x":0,"prev_y":0,"maximized":false,"visible":true,"decorated":true,"fullscreen":false,)"
                       R"("unknown_field":[1,2]}})";
    const auto records = parse_window_records(text);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.at("main").width, 4294967295u);
    // Written as a difference because 2147483648 does not fit a 32-bit int, so a plain -2147483648
    // would be the negation of a wider literal.
    EXPECT_EQ(records.at("main").x, -2147483647 - 1);
}

// The text is compared byte for byte, with the two-space indent, the final line break and the
// fields in record order, not alphabetical order. A change to any of these alters the saved file.
TEST(WindowRecords, SerializesPrettyInFieldOrderAndReadsBack) {
    WindowRecords records{{"main", {1280, 840, 10, -20, 1, 2, false, true, true, false}}};
    const std::string text = serialize_window_records(records);
    EXPECT_EQ(text,
              "{\n"
              "  \"main\": {\n"
              "    \"width\": 1280,\n"
              "    \"height\": 840,\n"
              "    \"x\": 10,\n"
              "    \"y\": -20,\n"
              "    \"prev_x\": 1,\n"
              "    \"prev_y\": 2,\n"
              "    \"maximized\": false,\n"
              "    \"visible\": true,\n"
              "    \"decorated\": true,\n"
              "    \"fullscreen\": false\n"
              "  }\n"
              "}\n");
    EXPECT_EQ(parse_window_records(text), records);
    EXPECT_TRUE(WindowRecord{}.is_default());
}

// Uses one rectangle for both the full area and the work area, so the tests do not depend on which
// of them is consulted.
Monitor screen(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    return Monitor{"screen", {x, y, w, h}, {x, y, w, h}, 1};
}

// Empty text counts as no saved state, so the window is just shown and focused, without requests
// for place, size or decorations. Its size is recorded at once but its place stays at 0,0 until a
// move or a refresh supplies one. That first place fills both the current and the previous
// position; later moves shift the old one into prev.
TEST(WindowStateService, FirstStartRecordsAndShows) {
    WindowStateService service;
    service.load("");
    fakes::FakeWindow window("main");
    // Before the window manager has placed the window the toolkit names a guess of its own.
    window.position = PhysicalPosition{320, 120};
    service.window_created(window, {screen(0, 0, 1920, 1080)});
    EXPECT_EQ(window.requests, (std::vector<std::string>{"show", "focus"}));
    auto r = service.records().at("main");
    EXPECT_EQ((std::pair{r.width, r.height}), (std::pair{1280u, 840u}));
    EXPECT_EQ((std::tuple{r.x, r.y, r.prev_x, r.prev_y}), (std::tuple{0, 0, 0, 0}));

    // The window manager's placement is the first place, with no other before it; the
    // user's first move makes it the place before.
    service.window_moved(window, {330, 140});
    r = service.records().at("main");
    EXPECT_EQ((std::tuple{r.x, r.y, r.prev_x, r.prev_y}), (std::tuple{330, 140, 330, 140}));
    service.window_moved(window, {500, 300});
    r = service.records().at("main");
    EXPECT_EQ((std::tuple{r.x, r.y, r.prev_x, r.prev_y}), (std::tuple{500, 300, 330, 140}));
}

// Nothing is loaded here, which works like an empty file. Refresh reads the place from the window
// itself, whereas a move event brings it as an argument.
TEST(WindowStateService, FirstPlaceTakenAtARefreshWhenNoMoveCameFirst) {
    WindowStateService service;
    fakes::FakeWindow window("main");
    service.window_created(window, {screen(0, 0, 1920, 1080)});
    window.position = PhysicalPosition{330, 140};
    service.refresh(window);
    const auto r = service.records().at("main");
    EXPECT_EQ((std::tuple{r.x, r.y, r.prev_x, r.prev_y}), (std::tuple{330, 140, 330, 140}));
}

// A hidden window is on no screen: the toolkit's answer for its place is where it would put
// a new window. Whatever asks for the state while it is hidden (the exit, the page's save)
// gets the place and size it last had on the screen.
TEST(WindowStateService, AHiddenWindowKeepsThePlaceItLastHadOnTheScreen) {
    WindowStateService service;
    service.load(serialize_window_records({{"main", {1000, 700, 100, 50, 0, 0, false, true, true, false}}}));
    fakes::FakeWindow window("main");
    service.window_created(window, {screen(0, 0, 1920, 1080)});
    service.window_moved(window, {700, 400});

    window.hide();
    window.position = PhysicalPosition{460, 190};  // centred, as a new window would be
    // The guess arrives both ways, as an event and through refresh, and neither may store it. If
    // one did, x and y would become 460,190 and the real place 700,400 would slip into prev. The
    // visible flag is still updated.
    service.window_moved(window, {460, 190});
    service.refresh(window);
    auto r = service.records().at("main");
    EXPECT_EQ((std::tuple{r.x, r.y, r.prev_x, r.prev_y}), (std::tuple{700, 400, 100, 50}));
    EXPECT_EQ((std::pair{r.width, r.height}), (std::pair{1000u, 700u}));
    EXPECT_FALSE(r.visible);

    // Shown again, it is followed again.
    window.show();
    window.position = PhysicalPosition{710, 410};
    service.refresh(window);
    r = service.records().at("main");
    EXPECT_EQ((std::tuple{r.x, r.y, r.visible}), (std::tuple{710, 410, true}));
}

// The order is decorations, place, size, maximize, fullscreen, and at the end show and focus, so
// the window appears with its state already requested. Fullscreen is requested whether on or off,
// but maximize only when on. The place is left out if the saved rectangle overlaps no monitor,
// while the size is still applied. In the second-monitor case the window reaches from x = -700 to
// 100 and so overlaps both screens.
TEST(WindowStateService, AppliesASavedRecordInOrder) {
    struct Case {
        const char* name;
        WindowRecord saved;
        std::vector<Monitor> monitors;
        std::vector<std::string> expected;
    };
    const std::vector<Monitor> one{screen(0, 0, 1920, 1080)};
    // In the edge case the window starts at x = 1920, where the screen's columns 0 to 1919 have
    // just ended, so the two share an edge but no pixel.
    const std::vector<Case> cases = {
        {"plain",
         {1000, 700, 100, 50, 0, 0, false, true, true, false},
         one,
         {"set_decorations(on)", "set_outer_position(100,50)", "set_content_size(1000x700px)", "set_fullscreen(off)",
          "show", "focus"}},
        {"maximized uses the place before the maximize",
         {1000, 700, 0, 0, 300, 200, true, true, true, false},
         one,
         {"set_decorations(on)", "set_outer_position(300,200)", "set_content_size(1000x700px)", "set_maximized(on)",
          "set_fullscreen(off)", "show", "focus"}},
        {"hidden is not hidden again",
         {1000, 700, 100, 50, 0, 0, false, false, false, true},
         one,
         {"set_decorations(off)", "set_outer_position(100,50)", "set_content_size(1000x700px)", "set_fullscreen(on)"}},
        {"off every monitor keeps the system's placement",
         {1000, 700, 5000, 4000, 0, 0, false, true, true, false},
         one,
         {"set_decorations(on)", "set_content_size(1000x700px)", "set_fullscreen(off)", "show", "focus"}},
        {"touching a second monitor on the left",
         {800, 600, -700, 100, 0, 0, false, true, true, false},
         {screen(0, 0, 1920, 1080), screen(-1280, 0, 1280, 1024)},
         {"set_decorations(on)", "set_outer_position(-700,100)", "set_content_size(800x600px)", "set_fullscreen(off)",
          "show", "focus"}},
        {"no monitors at all",
         {800, 600, 10, 10, 0, 0, false, true, true, false},
         {},
         {"set_decorations(on)", "set_content_size(800x600px)", "set_fullscreen(off)", "show", "focus"}},
        {"edge-adjacent is not intersecting",
         {100, 100, 1920, 0, 0, 0, false, true, true, false},
         one,
         {"set_decorations(on)", "set_content_size(100x100px)", "set_fullscreen(off)", "show", "focus"}},
    };
    // Each case gets a new service and a new window, since requests and records pile up in them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowStateService service;
        service.load(serialize_window_records({{"main", c.saved}}));
        fakes::FakeWindow window("main");
        service.window_created(window, c.monitors);
        EXPECT_EQ(window.requests, c.expected);
    }
}

TEST(WindowStateService, TracksMovesAndResizesWithTheirExceptions) {
    WindowStateService service;
    service.load(serialize_window_records({{"main", {1000, 700, 100, 50, 0, 0, false, true, true, false}}}));
    fakes::FakeWindow window("main");
    service.window_created(window, {screen(0, 0, 1920, 1080)});

    service.window_moved(window, {200, 60});
    service.window_resized(window, {1100, 750});
    auto r = service.records().at("main");
    EXPECT_EQ((std::tuple{r.x, r.y, r.prev_x, r.prev_y}), (std::tuple{200, 60, 100, 50}));
    EXPECT_EQ((std::pair{r.width, r.height}), (std::pair{1100u, 750u}));

    window.minimized = true;
    // Both events must be dropped while minimized. Had the move been stored, -32000 would turn up
    // as the previous place after the next move.
    service.window_moved(window, {-32000, -32000});
    service.window_resized(window, {160, 28});
    window.minimized = false;
    window.maximized = true;
    service.window_moved(window, {0, 0});  // maximizing moves the window: the old place becomes prev
    // A maximized window's moves are recorded but its resizes are not, so 1100x750 remains as the
    // size to return to. The place from before the maximize is in prev, which is where restoring a
    // maximized record takes its position from.
    service.window_resized(window, {1920, 1050});
    r = service.records().at("main");
    EXPECT_EQ((std::tuple{r.x, r.y, r.prev_x, r.prev_y}), (std::tuple{0, 0, 200, 60}));
    EXPECT_EQ((std::pair{r.width, r.height}), (std::pair{1100u, 750u}));
    service.window_resized(window, {0, 0});
    EXPECT_EQ(service.records().at("main").width, 1100u);

    // At exit a maximized window keeps its normal size and position but records the state.
    window.visible = false;
    service.refresh(window);
    r = service.records().at("main");
    EXPECT_TRUE(r.maximized);
    EXPECT_FALSE(r.visible);
    EXPECT_EQ((std::pair{r.width, r.height}), (std::pair{1100u, 750u}));

    // An untracked window changes nothing.
    fakes::FakeWindow other("other");
    // Tracking begins with window_created. Neither an event nor a refresh adds a record for a
    // window that was never announced that way.
    service.window_moved(other, {1, 1});
    service.refresh(other);
    EXPECT_EQ(service.records().count("other"), 0u);
}

// A size of zero and a missing size are treated alike: refresh keeps the last usable one, here the
// 1280x840 recorded when the window was created.
TEST(WindowStateService, ZeroSizeIsNeverStored) {
    WindowStateService service;
    fakes::FakeWindow window("main");
    service.window_created(window, {screen(0, 0, 1920, 1080)});
    window.size = PhysicalSize{0, 0};
    service.refresh(window);
    EXPECT_EQ(service.records().at("main").width, 1280u);
    window.size = std::nullopt;
    window.position = std::nullopt;
    service.refresh(window);
    EXPECT_EQ(service.records().at("main").height, 840u);
}

}  // namespace
}  // namespace dorvatak::window_state
