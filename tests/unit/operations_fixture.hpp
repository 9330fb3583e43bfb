#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "desktop/backend.hpp"
#include "fake_desktop.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "resources/resource_table.hpp"
#include "window_state/window_state_service.hpp"

// The desktop the page's platform operations reach, and a fixture that runs one operation at
// a time and hands back its one reply.
namespace dorvatak::fakes {

// The stand-in desktop of the operations: every facility reported, but timers, which a test
// asks for when it fires them itself. `base` is the same object, for the tests that reach the
// windows and the tray through it.
class DesktopFake : public FakeApplication {
public:
    FakeApplication& base = *this;

    DesktopFake() {
        has_details = true;
        has_codec = true;
        has_presenter = true;
    }
};

// Files in memory and a working directory; nothing else is used by the operations.
class FakeBackend : public desktop::Backend {
public:
    std::map<std::string, std::string> files;
    std::optional<std::string> working_directory = std::string("/home/user/work");
    bool writable = true;

    desktop::HandOverOutcome hand_over(const std::string&, std::string_view) override {
        return desktop::HandOverOutcome::nobody_listening;
    }
    bool listen(const std::string&, desktop::HandOverListener) override { return true; }
    void stop_listening() override {}
    std::optional<std::string> runtime_directory() override { return std::nullopt; }
    bool make_private_directory(const std::string&) override { return false; }
    std::optional<std::string> launch_token() override { return std::nullopt; }
    std::optional<std::string> current_directory() override { return working_directory; }
    std::vector<std::string> command_line() override { return {"dorvatak"}; }
    desktop::EngineVersions engine_versions() override { return {.engine = "2.50.6", .toolkit = "3.24.38"}; }
    void post(std::function<void()> task) override { task(); }
    std::string config_directory(std::string_view id) override { return "/config/" + std::string(id); }
    std::optional<std::string> read_file(const std::string& path) override {
        const auto found = files.find(path);
        return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    bool write_file_atomically(const std::string& path, std::string_view bytes) override {
        if (!writable) return false;
        files[path] = std::string(bytes);
        return true;
    }
    void remove_unfinished_writes(const std::string& path) override { tidied.push_back(path); }
    std::vector<std::string> tidied;  // the files whose unfinished writes were removed, in order
    // The desktop's files (autostart entries): what a write or removal meets, and the
    // background portal's answers.
    desktop::FileOutcome desktop_file_outcome = desktop::FileOutcome::done;
    desktop::FileOutcome write_desktop_file(const std::string& path, std::string_view bytes) override {
        if (desktop_file_outcome == desktop::FileOutcome::done) files[path] = std::string(bytes);
        return desktop_file_outcome;
    }
    desktop::FileOutcome remove_desktop_file(const std::string& path) override {
        if (desktop_file_outcome == desktop::FileOutcome::done) files.erase(path);
        return desktop_file_outcome;
    }
    std::optional<std::string> read_desktop_file(const std::string& path) override { return read_file(path); }
    bool in_sandbox = false;
    std::optional<std::string> portal_refusal;
    std::vector<std::pair<bool, std::vector<std::string>>> background_requests;
    bool sandboxed() override { return in_sandbox; }
    void request_background(bool autostart, const std::vector<std::string>& command_line,
                            std::function<void(Result<Unit>)> done) override {
        background_requests.emplace_back(autostart, command_line);
        if (portal_refusal) return done(Result<Unit>::failure(*portal_refusal));
        done(Unit{});
    }
    Result<Unit> open_display() override { return Unit{}; }
    void complete_own_launch() override {}
    Result<desktop::ShortcutRegistration> register_shortcut(const shortcut::Shortcut&) override {
        return shortcut_registration;
    }
    // What became of the focus shortcut, as register_shortcut answers.
    desktop::ShortcutRegistration shortcut_registration;
    Result<Unit> start_notifications(std::string_view) override { return Unit{}; }

    // The main window's life on a fake application; what a case wants to happen while the
    // loop runs is its `run_loop`.
    Result<desktop::MainWindowHandles> create_main_window(const desktop::MainWindowSetup& setup,
                                                          desktop::ShellEvents& handlers) override {
        life.push_back("create");
        events = &handlers;
        presence = setup.presence;
        app = std::make_unique<fakes::FakeApplication>();
        app->icon = setup.default_icon;
        if (prepare_app) prepare_app(*app);
        fakes::FakeWindow& window = app->add_window("main");
        return desktop::MainWindowHandles{*app, window};
    }
    void load(std::string_view address) override { life.push_back("load " + std::string(address)); }
    int run_loop() override {
        life.push_back("run");
        return app->exit_requests.empty() ? 0 : app->exit_requests.back();
    }
    void end_page_processes() override { life.push_back("end pages"); }
    void close_main_window() override {
        life.push_back("close");
        app.reset();
    }

    std::unique_ptr<fakes::FakeApplication> app;
    // The core's handlers the window's desktop facts go to, as the GTK backend calls them.
    desktop::ShellEvents* events = nullptr;
    desktop::PresenceWatch presence;                           // what the core asked the desktop to watch of the user
    std::function<void(fakes::FakeApplication&)> prepare_app;  // before the core sees the application
    std::vector<std::string> life;                             // the calls of the main window's life, in order
};

// Records the menu activations and close requests that reach the core's handlers.
class RecordingEvents final : public desktop::ShellEvents {
public:
    std::vector<std::string> menu_items;
    std::vector<std::string> close_requests;

    void window_created(desktop::Application&, desktop::Window&) override {}
    void window_moved(desktop::Window&, PhysicalPosition) override {}
    void window_resized(desktop::Window&, PhysicalSize) override {}
    void window_visibility_changed(desktop::Application&, desktop::Window&, bool) override {}
    void close_requested(desktop::Application&, desktop::Window& window) override {
        close_requests.emplace_back(window.label());
    }
    Result<Unit> setup(desktop::Application&) override { return Unit{}; }
    void reopen_requested(desktop::Application&) override {}
    void menu_item_activated(desktop::Application&, std::string_view item_id) override {
        menu_items.emplace_back(item_id);
    }
    void shortcut(desktop::Application&, desktop::KeyState) override {}
    void shortcut_refused(desktop::Application&, std::string_view) override {}
    void invoke(desktop::Application&, Invocation, const desktop::PageSender&) override {}
    void badge_requested(desktop::Application&, const desktop::PageSender&, desktop::AppBadge) override {}
    void page_changed(desktop::Application&, std::string_view) override {}
    void shell_command(desktop::Application&, desktop::Window&, keys::Command) override {}
    void notification_shown(desktop::Application&) override {}
    void notification_clicked(desktop::Application&) override {}
    void notification_action(desktop::Application&, std::int64_t, std::string_view) override {}
    std::int64_t notification_id(desktop::Application&) override { return 1; }
    keys::KeyVerdict key_pressed(desktop::Application&, desktop::Window&, const keys::Chord&, keys::KeyPass) override {
        return keys::KeyVerdict::not_ours;
    }
    bool wheel_turned(desktop::Application&, desktop::Window&, const keys::Wheel&) override { return false; }
    void permission_requested(desktop::Application&, desktop::PermissionRequest) override {}
    permissions::State permission_state(const permissions::StateQuery&) override { return permissions::State::denied; }
    void desktop_changed(desktop::Application&) override {}
    void presence_changed(desktop::Application&, desktop::PresenceFact) override {}
    void exiting(desktop::Application&) override {}
};

// One operation table over the fakes, with a main window.
class OperationsTest : public ::testing::Test {
protected:
    static constexpr const char* state_file = "/config/com.dorvatak.app/.window-state.json";

    config::AppConfig config;
    FakeBackend backend;
    RecordingEvents events;
    window_state::WindowStateService window_state;
    resources::ResourceTable resources;
    window_state::SaveThrottle state_saves;
    operations::PageListeners listeners;
    window::CloseHandling close_handling{window_state};
    notifications::NotificationCenter notifications;
    operations::OperationContext context{config,    backend,     events,    window_state,   state_file,
                                         resources, state_saves, listeners, close_handling, notifications};
    bridge::CallRegistry table = operations::page_calls(context);
    DesktopFake app;
    FakeWindow& main = app.base.add_window("main");

    // Runs `command` with a JSON payload and returns its one reply.
    Reply call(const std::string& command, Json args = Json::object()) { return call_with(command, std::move(args)); }
    Reply call_bytes(const std::string& command, Bytes bytes) { return call_with(command, std::move(bytes)); }

    // The reply's value when it resolved; a failed expectation otherwise.
    static Json ok(const Reply& reply) {
        EXPECT_EQ(reply.kind, Reply::Kind::resolved) << reply.value.dump();
        if (reply.value.is_text()) return Json(reply.value.text());
        return std::get<Json>(reply.value.value);
    }
    // The rejection text; a failed expectation when the call resolved.
    static std::string rejected(const Reply& reply) {
        EXPECT_EQ(reply.kind, Reply::Kind::rejected) << reply.value.dump();
        const Json& value = std::get<Json>(reply.value.value);
        return value.is_string() ? value.get<std::string>() : value.dump();
    }

private:
    Reply call_with(const std::string& command, Payload payload) {
        const auto* entry = table.find(command);
        if (!entry) {
            ADD_FAILURE() << "no handler for " << command;
            return Reply::rejected(FailureCode::not_found, "no handler");
        }
        ReplyLog log;
        Invocation invocation{command, std::move(payload), log.responder()};
        entry->handler(invocation, app);
        EXPECT_EQ(log.replies.size(), 1u) << command;
        if (log.replies.empty()) return Reply::rejected(FailureCode::failed, "no reply");
        return log.replies.front();
    }
};

}  // namespace dorvatak::fakes
