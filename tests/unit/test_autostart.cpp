/*
 * Covers starting the application at login and what its window does after such a start. The first
 * cases check the text of the autostart entry and how it is read back, then the command line
 * argument that asks for a background start. The AutostartOperations cases send the page's calls
 * through the fixture, where the fake backend keeps the entry in its files map or records requests
 * to the background portal. The last cases drive BackgroundStart with begin, desktop_changed and
 * window_shown, and read its decisions from the requests made of the fake window.
 */
#include <gtest/gtest.h>

#include "autostart/autostart_entry.hpp"
#include "operations_fixture.hpp"
#include "startup/command_line.hpp"
#include "window/background_start.hpp"

namespace dorvatak {
namespace {

using fakes::OperationsTest;

// The config directory, "autostart" and the bundle identifier with ".desktop" make this path. The
// operations below must arrive at the same one, since it is also the key looked up in
// backend.files.
constexpr const char* entry = "/home/u/.config/autostart/com.dorvatak.app.desktop";

TEST(AutostartEntry, IsADesktopEntryNamedAndIconnedLikeTheApplication) {
    const config::PackageInfo package;
    EXPECT_EQ(autostart::entry_path("/home/u/.config", package.bundle_identifier), entry);
    EXPECT_EQ(autostart::entry_text(package, true),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=DorvaTak\n"
              "Comment=DorvaTak masaüstü kabuğu\n"
              "Icon=com.dorvatak.app\n"
              "Exec=dorvatak --background\n"
              "Terminal=false\n"
              "StartupNotify=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    // The line breaks around the searched text make it match a whole line, so an Exec line that
    // still carried --background would not pass.
    const std::string shown = autostart::entry_text(package, false);
    EXPECT_NE(shown.find("\nExec=dorvatak\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nStartupNotify=true\n"), std::string::npos) << shown;
    EXPECT_EQ(autostart::login_command(package, true), (std::vector<std::string>{"dorvatak", "--background"}));
}

// The state holds enabled first and background second. An entry that is switched off, by
// Hidden=true or by the GNOME key set to false, reads as false for both, even when its Exec line
// has --background.
TEST(AutostartEntry, ReadsWhatTheEntrySaysAndWhatTheDesktopTurnedOff) {
    const config::PackageInfo package;
    struct Row {
        std::optional<std::string> text;
        autostart::EntryState state;
    };
    const Row rows[] = {
        {std::nullopt, {false, false}},
        {autostart::entry_text(package, true), {true, true}},
        {autostart::entry_text(package, false), {true, false}},
        {"[Desktop Entry]\nExec=dorvatak --background\nX-GNOME-Autostart-enabled=false\n", {false, false}},
        {"[Desktop Entry]\nExec=dorvatak --background\nHidden=true\n", {false, false}},
        {"[Desktop Entry]\nHidden=false\nExec = dorvatak  --background \r\n", {true, true}},
        // Only the entry's own group counts, and only the argument as a word.
        {"[Desktop Entry]\nExec=dorvatak\n[Desktop Action x]\nExec=dorvatak --background\n", {true, false}},
        {"[Desktop Entry]\nExec=dorvatak --background-music\n", {true, false}},
        {"not an entry at all\nExec=dorvatak --background\n", {false, false}},
        {"", {false, false}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(autostart::read_entry(row.text), row.state) << row.text.value_or("(no file)");
    }
}

// The first word is the program's own name and is not searched, so a list holding just
// "--background" does not ask for a background start.
TEST(AutostartEntry, BackgroundArgumentIsFoundAndLeftOutOfTheLinks) {
    EXPECT_TRUE(asks_for_background({"dorvatak", "--background"}));
    EXPECT_TRUE(asks_for_background({"dorvatak", "dorvatak://x", "--background"}));
    EXPECT_FALSE(asks_for_background({"--background"}));
    EXPECT_FALSE(asks_for_background({"dorvatak", "--backgrounds"}));
    EXPECT_EQ(without_background({"dorvatak", "--background", "dorvatak://x"}),
              (std::vector<std::string>{"dorvatak", "dorvatak://x"}));
    // The argument does not make another kind of launch: the request is still to show, and the
    // background wish is read separately by asks_for_background.
    EXPECT_EQ(launch_request({"dorvatak", "--background"}), LaunchRequest::show);
}

class AutostartOperations : public OperationsTest {
protected:
    // The autostart operations reject their calls when the desktop has no config directory, so one
    // is set before each case.
    AutostartOperations() { app.directories[desktop::UserDirectory::config] = "/home/u/.config"; }
};

TEST_F(AutostartOperations, EnableWritesTheEntryAndIsEnabledReadsItBack) {
    EXPECT_EQ(ok(call("autostart.is_enabled")), (Json{{"enabled", false}, {"background", false}}));
    EXPECT_EQ(ok(call("autostart.enable")), nullptr);
    // With no argument, background defaults to true, so the stored text equals entry_text with
    // true.
    EXPECT_EQ(backend.files.at(entry), autostart::entry_text(config::PackageInfo{}, true));
    EXPECT_EQ(ok(call("autostart.is_enabled")), (Json{{"enabled", true}, {"background", true}}));
    // Enabling again replaces the entry at the same path, which is how the background choice is
    // changed.
    EXPECT_EQ(ok(call("autostart.enable", {{"background", false}})), nullptr);
    EXPECT_EQ(ok(call("autostart.is_enabled")), (Json{{"enabled", true}, {"background", false}}));
    EXPECT_EQ(ok(call("autostart.disable")), nullptr);
    EXPECT_FALSE(backend.files.contains(entry));
    // Removing an entry that is already gone also resolves, so the page can call disable without
    // asking is_enabled first.
    EXPECT_EQ(ok(call("autostart.disable")), nullptr);
}

TEST_F(AutostartOperations, RefusalsSayWhy) {
    using desktop::FileOutcome;
    const std::pair<FileOutcome, std::string> rows[] = {
        {FileOutcome::not_a_directory, "a folder on its path is not a directory"},
        {FileOutcome::link, "it or its folder is a symbolic link, which is left as it is"},
        {FileOutcome::not_a_file, "something other than a regular file has its name"},
        {FileOutcome::not_permitted, "its folder is read-only"},
        {FileOutcome::no_space, "no space is left on the device"},
        {FileOutcome::failed, "the file system refused"},
    };
    // The fake returns the chosen outcome from both the write and the removal and leaves its files
    // alone unless the outcome is done, so the map is still empty after the loop.
    for (const auto& [outcome, reason] : rows) {
        backend.desktop_file_outcome = outcome;
        EXPECT_EQ(rejected(call("autostart.enable")),
                  "the autostart entry " + std::string(entry) + " was not written: " + reason);
        EXPECT_EQ(rejected(call("autostart.disable")),
                  "the autostart entry " + std::string(entry) + " was not removed: " + reason);
    }
    EXPECT_TRUE(backend.files.empty());
}

TEST_F(AutostartOperations, ArgumentsAndAMissingConfigDirectoryAreRejected) {
    // Strings, numbers, objects and arrays are refused, not converted to a boolean. Searching with
    // rfind from position 0 tests that the text begins with the given words, leaving its remaining
    // detail open.
    for (const Json& value : {Json("yes"), Json(1), Json::object(), Json::array()}) {
        EXPECT_EQ(rejected(call("autostart.enable", {{"background", value}}))
                      .rfind("invalid args `background` for command `autostart.enable`: ", 0),
                  0u)
            << value.dump();
    }
    // A null is the argument left out.
    EXPECT_EQ(ok(call("autostart.enable", {{"background", nullptr}})), nullptr);
    EXPECT_EQ(autostart::read_entry(backend.files.at(entry)).background, true);
    // All three operations need the directory to find the entry, so even the reading one is
    // rejected, not answered with "not enabled".
    app.directories.clear();
    for (const char* command : {"autostart.enable", "autostart.disable", "autostart.is_enabled"}) {
        EXPECT_EQ(rejected(call(command)), "this desktop has no config directory") << command;
    }
}

TEST_F(AutostartOperations, InASandboxThePortalIsAskedInstead) {
    backend.in_sandbox = true;
    EXPECT_EQ(ok(call("autostart.enable")), nullptr);
    // What the portal agreed to is read back from the sandbox's own copy of the entry.
    EXPECT_EQ(ok(call("autostart.is_enabled")), (Json{{"enabled", true}, {"background", true}}));
    EXPECT_EQ(ok(call("autostart.enable", {{"background", false}})), nullptr);
    EXPECT_EQ(ok(call("autostart.disable")), nullptr);
    EXPECT_EQ(ok(call("autostart.is_enabled")), (Json{{"enabled", false}, {"background", false}}));
    using Request = std::pair<bool, std::vector<std::string>>;
    // Reading the state asks nothing of the portal, so five calls leave three requests. Disabling
    // sends false with the plain command line, without --background.
    EXPECT_EQ(
        backend.background_requests,
        (std::vector<Request>{{true, {"dorvatak", "--background"}}, {true, {"dorvatak"}}, {false, {"dorvatak"}}}));
    EXPECT_TRUE(backend.files.empty());
    // A refusal must also keep the sandbox's copy from being written, or is_enabled would report a
    // login start the portal did not grant.
    backend.portal_refusal = "response 1";
    EXPECT_EQ(rejected(call("autostart.enable")), "the background portal did not agree: response 1");
    EXPECT_TRUE(backend.files.empty());
}

// The start in the background, as the desktop's facts arrive.
class BackgroundStartTest : public ::testing::Test {
protected:
    // With timers reported, begin leaves its wait in app.timers, and a case can change the panel
    // before fire_timers ends that wait.
    BackgroundStartTest() { app.has_timers = true; }

    fakes::FakeApplication app;
    fakes::FakeWindow& main = app.add_window("main");
    window::BackgroundStart start;

    void fire_timers() {
        auto timers = std::move(app.timers);
        app.timers.clear();
        for (auto& [delay, task] : timers) task();
    }
};

// The panel arrives between begin and the end of the wait, so the timer finds an icon host and the
// window gets no request at all.
TEST_F(BackgroundStartTest, StaysHiddenWhileAPanelShowsTheIcon) {
    main.visible = false;
    start.begin(app);
    app.status_icon_host = desktop::StatusIconHost::status_notifier;
    start.desktop_changed(app);
    fire_timers();
    EXPECT_TRUE(main.requests.empty());
}

TEST_F(BackgroundStartTest, AnIconAlreadyShownNeedsNoWait) {
    app.status_icon_host = desktop::StatusIconHost::xembed;
    start.begin(app);
    EXPECT_TRUE(app.timers.empty());
    EXPECT_TRUE(main.requests.empty());
}

// With no panel there is no icon to reach a hidden window by, so once panel_wait is over it is put
// on the task bar. Minimize is requested before show, and the comparison checks that order.
TEST_F(BackgroundStartTest, WithoutAPanelTheWindowStartsMinimizedAndMovesWithThePanel) {
    main.visible = false;
    start.begin(app);
    ASSERT_EQ(app.timers.size(), 1u);
    EXPECT_EQ(app.timers.front().first, window::BackgroundStart::panel_wait);
    fire_timers();
    EXPECT_EQ(main.requests, (std::vector<std::string>{"minimize", "show"}));
    // A panel that comes late takes the window off the task bar; one that goes brings it back.
    main.requests.clear();
    // The window's state is set by hand to minimized and not visible, and the requests are
    // cleared, so the next comparison sees what the panel's arrival alone causes.
    main.minimized = true;
    main.visible = false;
    app.status_icon_host = desktop::StatusIconHost::status_notifier;
    start.desktop_changed(app);
    EXPECT_EQ(main.requests, (std::vector<std::string>{"hide"}));
    main.requests.clear();
    app.status_icon_host = desktop::StatusIconHost::none;
    start.desktop_changed(app);
    EXPECT_EQ(main.requests, (std::vector<std::string>{"minimize", "show"}));
    // Once the user has the window, the panel no longer moves it.
    main.requests.clear();
    // From this call on the window is the user's: the same change of panel that hid it above now
    // requests nothing.
    start.window_shown();
    app.status_icon_host = desktop::StatusIconHost::status_notifier;
    start.desktop_changed(app);
    EXPECT_TRUE(main.requests.empty());
}

// Without a call to begin, a panel that comes and goes neither moves the window nor starts a wait.
TEST_F(BackgroundStartTest, AStartThatIsNotInTheBackgroundIgnoresThePanel) {
    app.status_icon_host = desktop::StatusIconHost::status_notifier;
    start.desktop_changed(app);
    app.status_icon_host = desktop::StatusIconHost::none;
    start.desktop_changed(app);
    EXPECT_TRUE(main.requests.empty());
    EXPECT_TRUE(app.timers.empty());
}

}  // namespace
}  // namespace dorvatak
