/*
 * Calls the window and web-view commands by name and checks the JSON answer or the text of the
 * rejection. The answers come from two fakes of the fixture: `main`, the window, and
 * `app.details`, which holds what the window does not answer itself. A test sets up their state
 * before it calls, as each answer reflects the state at that moment. Commands that act rather than
 * answer return null and show up in the request list of one fake or the other.
 */
#include <gtest/gtest.h>

#include "operations_fixture.hpp"

namespace dorvatak {
namespace {

using fakes::OperationsTest;

class WindowOperations : public OperationsTest {
protected:
    // The window sits on the left monitor while the right one is primary, so mixing up the two
    // shows. In each monitor the first rectangle is the full area and the second the work area.
    void SetUp() override {
        const Monitor left{"left", {0, 0, 1920, 1080}, {0, 32, 1920, 1048}, 1};
        const Monitor right{"right", {1920, -200, 2560, 1440}, {1920, -200, 2560, 1400}, 2};
        app.base.monitor_list = {left, right};
        app.primary = right;
        main.monitor = left;
        main.position = PhysicalPosition{10, 7};
        main.size = PhysicalSize{1280, 840};
    }
    Json query(const std::string& command) { return ok(call(command, {{"label", "main"}})); }
};

const Json left_json = {
    {"name", "left"},
    {"position", {{"x", 0}, {"y", 0}}},
    {"size", {{"width", 1920}, {"height", 1080}}},
    {"workArea", {{"position", {{"x", 0}, {"y", 32}}}, {"size", {{"width", 1920}, {"height", 1048}}}}},
    {"scaleFactor", 1.0}};

TEST_F(WindowOperations, QueriesAnswerFromTheWindowAndItsDetails) {
    main.maximized = true;
    app.details.on_top = true;
    // The inner position is the outer one moved by 1 and 25: (10 + 1, 7 + 25) = (11, 32). The
    // scale factor 2.0 comes from the details, since the window's monitor has 1.
    const std::pair<std::string, Json> cases[] = {
        {"window.inner_position", {{"x", 11}, {"y", 32}}},
        {"window.outer_position", {{"x", 10}, {"y", 7}}},
        {"window.inner_size", {{"width", 1280}, {"height", 840}}},
        {"window.outer_size", {{"width", 1282}, {"height", 865}}},
        {"window.scale_factor", 2.0},
        {"window.is_fullscreen", false},
        {"window.is_minimized", false},
        {"window.is_maximized", true},
        {"window.is_visible", true},
        {"window.is_decorated", true},
        {"window.is_focused", true},
        {"window.is_resizable", true},
        {"window.is_maximizable", true},
        {"window.is_minimizable", true},
        {"window.is_closable", true},
        {"window.is_enabled", true},
        {"window.is_always_on_top", true},
        {"window.title", "DorvaTak"},
        {"window.theme", "dark"},
        {"window.current_monitor", left_json},
        {"window.activity_name", nullptr},
        {"window.scene_identifier", nullptr},
    };
    for (const auto& [command, expected] : cases) EXPECT_EQ(query(command), expected) << command;
    EXPECT_EQ(ok(call("window.all")), Json::array({"main"}));
    EXPECT_EQ(ok(call("window.primary_monitor"))["name"], "right");
    EXPECT_EQ(ok(call("window.available_monitors")).size(), 2u);
    EXPECT_EQ(ok(call("window.cursor_position")), (Json{{"x", -10}, {"y", 20}}));
    // What the window system cannot tell comes back as null.
    main.monitor.reset();
    app.details.inner.reset();
    app.cursor.reset();
    EXPECT_EQ(query("window.current_monitor"), nullptr);
    EXPECT_EQ(query("window.inner_position"), nullptr);
    EXPECT_EQ(ok(call("window.cursor_position")), nullptr);
}

// A monitor owns its left and top edges but not its right and bottom ones. The right monitor spans
// x from 1920 to 1920 + 2560 = 4480, so 4479 is inside and 4480 is not. The full area counts, not
// the work area: y = 1239 is found although the work area ends at 1200.
TEST_F(WindowOperations, MonitorFromPointUsesHalfOpenEdges) {
    const std::tuple<double, double, Json> cases[] = {
        {0, 0, "left"},        {1919.9, 1079, "left"}, {1920, 0, "right"},    {1920, -200, "right"},
        {1920, -201, nullptr}, {-1, 5, nullptr},       {4479, 1239, "right"}, {4480, 0, nullptr},
    };
    for (const auto& [x, y, name] : cases) {
        const Json found = ok(call("window.monitor_from_point", {{"x", x}, {"y", y}}));
        // Null has to be sorted out first, because the const operator[] of nlohmann::json throws
        // when a key is looked up in a value that is not an object.
        EXPECT_EQ(found.is_null() ? Json(nullptr) : found["name"], name) << x << "," << y;
    }
    EXPECT_EQ(rejected(call("window.monitor_from_point", {{"x", 1}})),
              "invalid args `y` for command `window.monitor_from_point`: command window.monitor_from_point missing "
              "required key y");
}

TEST_F(WindowOperations, RequestsReachTheWindow) {
    // The two toggles must give on and then off, so the second has to see the state that the first
    // one left.
    for (const char* command : {"window.hide", "window.show", "window.set_focus", "window.toggle_maximize",
                                "window.toggle_maximize", "window.start_dragging"}) {
        EXPECT_EQ(query(command), nullptr) << command;
    }
    EXPECT_EQ(main.requests,
              (std::vector<std::string>{"hide", "show", "focus", "set_maximized(on)", "set_maximized(off)"}));
    EXPECT_EQ(app.details.requests, std::vector<std::string>{"start_dragging"});
}

TEST_F(WindowOperations, LabelsAreCheckedAndAbsentFacilitiesSaidSo) {
    EXPECT_EQ(rejected(call("window.is_visible")),
              "invalid args `label` for command `window.is_visible`: command window.is_visible missing required key "
              "label");
    EXPECT_EQ(rejected(call("window.show", {{"label", "other"}})),
              "invalid args `label` for command `window.show`: there is no window labelled \"other\"");
    EXPECT_EQ(rejected(call("window.title", {{"label", 1}})),
              "invalid args `label` for command `window.title`: invalid type: integer `1`, expected a string");
    EXPECT_TRUE(main.requests.empty());
    app.has_details = false;
    EXPECT_EQ(rejected(call("window.title", {{"label", "main"}})), "`window.title` is not available on this desktop");
    EXPECT_EQ(rejected(call("webview.size", {{"label", "main"}})), "`webview.size` is not available on this desktop");
    // The scale factor falls back on the window's monitor.
    EXPECT_EQ(query("window.scale_factor"), 1.0);
    main.position = PhysicalPosition{-3, 4};
    EXPECT_EQ(query("window.outer_position"), (Json{{"x", -3}, {"y", 4}}));
    // Without the details the inner size is simply the window's own size.
    EXPECT_EQ(query("window.inner_size"), (Json{{"width", 1280}, {"height", 840}}));
    app.base.remove_window("main");
    EXPECT_EQ(ok(call("window.all")), Json::array());
    EXPECT_EQ(ok(call("webview.all")), Json::array());
}

TEST_F(WindowOperations, WebViewOperations) {
    EXPECT_EQ(ok(call("webview.all")), Json::array({{{"label", "main"}, {"windowLabel", "main"}}}));
    // The web view begins 25 pixels below the top of the content, which leaves 840 - 25 = 815 of
    // its height.
    EXPECT_EQ(query("webview.position"), (Json{{"x", 0}, {"y", 25}}));
    EXPECT_EQ(query("webview.size"), (Json{{"width", 1280}, {"height", 815}}));
    EXPECT_EQ(query("webview.toggle_devtools"), nullptr);
    EXPECT_EQ(app.details.requests, std::vector<std::string>{"toggle_devtools"});
}

}  // namespace
}  // namespace dorvatak
