/*
 * Runs the window_state commands against a fake file store and checks that saving and restoring go
 * through the state file. Saving first brings the record up to date from the window, then writes
 * it; restoring reads the file again and sends the window the same requests as a start would. A
 * test has to announce the window to the service before it saves.
 */
#include <gtest/gtest.h>

#include "operations_fixture.hpp"
#include "window_state/window_record.hpp"

namespace dorvatak {
namespace {

using fakes::OperationsTest;

class WindowStateOperations : public OperationsTest {};

TEST_F(WindowStateOperations, SaveAndRestoreFollowTheRulesOfExitAndStart) {
    app.base.monitor_list = {{"screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1}};
    window_state.window_created(main, app.monitors());
    EXPECT_EQ(ok(call("window_state.filename")), ".window-state.json");

    // Nothing saved yet: restoring changes nothing.
    main.requests.clear();
    EXPECT_EQ(ok(call("window_state.restore", {{"label", "main"}})), nullptr);
    EXPECT_TRUE(main.requests.empty());

    // No move or resize event is sent, so these values can reach the file only if save asks the
    // window itself.
    main.position = PhysicalPosition{100, 50};
    main.size = PhysicalSize{1000, 700};
    EXPECT_EQ(ok(call("window_state.save")), nullptr);
    // In front of :: only namespaces and types are looked up, so this names the namespace although
    // the fixture has a member called window_state.
    const auto saved = window_state::parse_window_records(backend.files.at(state_file));
    EXPECT_EQ(saved.at("main").x, 100);
    EXPECT_EQ(saved.at("main").width, 1000u);

    main.position = PhysicalPosition{600, 400};
    main.size = PhysicalSize{400, 300};
    main.requests.clear();
    EXPECT_EQ(ok(call("window_state.restore", {{"label", "main"}})), nullptr);
    EXPECT_EQ(main.requests,
              (std::vector<std::string>{"set_decorations(on)", "set_outer_position(100,50)",
                                        "set_content_size(1000x700px)", "set_fullscreen(off)", "show", "focus"}));

    backend.writable = false;
    EXPECT_EQ(rejected(call("window_state.save")),
              "the window state could not be written to /config/com.dorvatak.app/.window-state.json");
    // Restore does not fall back on the records in memory: with an unreadable file it succeeds and
    // asks nothing of the window.
    backend.files[state_file] = "{ not json";
    main.requests.clear();
    EXPECT_EQ(ok(call("window_state.restore", {{"label", "main"}})), nullptr);
    EXPECT_TRUE(main.requests.empty());
    EXPECT_EQ(rejected(call("window_state.restore")),
              "invalid args `label` for command `window_state.restore`: command window_state.restore missing required "
              "key label");
}

// The page's save while the window is in the background writes where it was on the screen,
// not the toolkit's guess for a hidden window.
TEST_F(WindowStateOperations, SaveWhileHiddenWritesThePlaceTheWindowLastHad) {
    app.base.monitor_list = {{"screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1}};
    window_state.window_created(main, app.monitors());
    window_state.window_moved(main, {700, 400});
    main.hide();
    main.position = PhysicalPosition{320, 120};
    EXPECT_EQ(ok(call("window_state.save")), nullptr);
    // Read from the written file, not from the service, so the whole way to the store is covered.
    const auto saved = window_state::parse_window_records(backend.files.at(state_file)).at("main");
    EXPECT_EQ((std::tuple{saved.x, saved.y, saved.visible}), (std::tuple{700, 400, false}));
}

}  // namespace
}  // namespace dorvatak
