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
#include "fake_platform.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "resources/resource_table.hpp"
#include "window_state/window_state_service.hpp"

// Stand-ins for what the page's platform operations reach beyond the window and the tray,
// and a fixture that runs one operation at a time and hands back its one reply.
namespace dorvatak::fakes {

// Details of a window, answered from fields; requests are recorded in order.
class FakeDetails final : public desktop::WindowDetails {
public:
    std::vector<std::string> requests;
    std::optional<PhysicalPosition> inner = PhysicalPosition{11, 32};
    std::optional<PhysicalPosition> frame_position = PhysicalPosition{10, 7};
    std::optional<PhysicalSize> content = PhysicalSize{1280, 840};
    std::optional<PhysicalSize> outer = PhysicalSize{1282, 865};
    double scale = 2;
    bool focused = true;
    bool resizable = true;
    bool enabled = true;
    bool on_top = false;
    std::string window_title = "DorvaTak";
    desktop::Theme window_theme = desktop::Theme::dark;
    std::optional<PhysicalPosition> view_position = PhysicalPosition{0, 25};
    std::optional<PhysicalSize> view_size = PhysicalSize{1280, 815};

    std::optional<PhysicalPosition> inner_position() const override { return inner; }
    std::optional<PhysicalPosition> outer_position() const override { return frame_position; }
    std::optional<PhysicalSize> inner_size() const override { return content; }
    std::optional<PhysicalSize> outer_size() const override { return outer; }
    double scale_factor() const override { return scale; }
    bool is_focused() const override { return focused; }
    bool is_resizable() const override { return resizable; }
    bool is_minimizable() const override { return true; }
    bool is_maximizable() const override { return resizable; }
    bool is_closable() const override { return true; }
    bool is_enabled() const override { return enabled; }
    bool is_always_on_top() const override { return on_top; }
    std::string title() const override { return window_title; }
    desktop::Theme theme() const override { return window_theme; }
    void start_dragging() override { requests.emplace_back("start_dragging"); }
    void minimize() override { requests.emplace_back("minimize"); }
    void edit(desktop::EditCommand command) override {
        requests.push_back("edit(" + std::to_string(static_cast<int>(command)) + ")");
    }
    std::optional<PhysicalPosition> webview_position() const override { return view_position; }
    std::optional<PhysicalSize> webview_size() const override { return view_size; }
    void toggle_devtools() override { requests.emplace_back("toggle_devtools"); }
};

// Decodes the bytes {1, 2, 3} to one red pixel and the file "/images/red.png" to the same;
// everything else fails with a text that names it.
class FakeCodec final : public desktop::ImageCodec {
public:
    Result<resources::RgbaImage> decode(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() == 3 && bytes[0] == 1 && bytes[1] == 2 && bytes[2] == 3) return red();
        return Result<resources::RgbaImage>::failure("the bytes are not a PNG or JPEG image");
    }
    Result<resources::RgbaImage> load(const std::string& path) override {
        loaded.push_back(path);
        if (path == "/images/red.png") return red();
        return Result<resources::RgbaImage>::failure("\"" + path + "\" is not a regular file");
    }
    std::vector<std::string> loaded;

private:
    static resources::RgbaImage red() { return {1, 1, {255, 0, 0, 255}}; }
};

// Remembers what it was asked to show and the activation callbacks that came with it.
class FakePresenter final : public desktop::MenuPresenter {
public:
    // Held weakly, as the presenter's contract says it must.
    struct Shown {
        std::weak_ptr<resources::MenuNode> menu;
        std::string window;
        std::optional<desktop::MenuPosition> position;
        Activated activated;
    };
    std::vector<Shown> popups;
    std::vector<Shown> window_menus;
    std::vector<std::string> about;

    Result<Unit> popup(const std::shared_ptr<resources::MenuNode>& menu, desktop::Window& window,
                       std::optional<desktop::MenuPosition> position, Activated activated) override {
        popups.push_back({menu, std::string(window.label()), position, std::move(activated)});
        return Unit{};
    }
    void set_window_menu(desktop::Window& window, const std::shared_ptr<resources::MenuNode>& menu,
                         Activated activated) override {
        window_menus.push_back({menu, std::string(window.label()), std::nullopt, std::move(activated)});
    }
    void show_about(std::string_view product_name, std::string_view version, std::string_view) override {
        about.push_back(std::string(product_name) + " " + std::string(version));
    }
};

// The application handle of FakeApplication with every facility of the operations added.
// Each facility can be taken away to see how an operation copes without it.
class DesktopFake final : public desktop::Application {
public:
    FakeApplication base;
    FakeDetails details;
    FakeCodec codec;
    FakePresenter presenter;
    bool has_details = true;
    bool has_codec = true;
    bool has_presenter = true;
    std::optional<PhysicalPosition> cursor = PhysicalPosition{-10, 20};
    std::optional<Monitor> primary;
    std::map<desktop::UserDirectory, std::string> directories;
    std::string version = "GTK 3.24, WebKitGTK 2.50";

    desktop::Window* window(std::string_view label) override { return base.window(label); }
    std::vector<Monitor> monitors() const override { return base.monitors(); }
    Result<Unit> create_tray(desktop::TrayDescription description) override {
        return base.create_tray(std::move(description));
    }
    desktop::Tray* tray(std::string_view id) override { return base.tray(id); }
    const Icon* default_window_icon() const override { return base.default_window_icon(); }
    bool emit(std::string_view target, std::string_view event, const Json& payload) override {
        return base.emit(target, event, payload);
    }
    void request_exit(int status) override { base.request_exit(status); }
    void post(std::function<void()> task) override { base.post(std::move(task)); }
    // Timers only when a test asks for them; it fires them itself.
    bool has_timers = false;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    bool post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        if (!has_timers) return false;
        timers.emplace_back(delay, std::move(task));
        return true;
    }

    desktop::WindowDetails* window_details(std::string_view label) override {
        return has_details && base.window(label) ? &details : nullptr;
    }
    desktop::ImageCodec* image_codec() override { return has_codec ? &codec : nullptr; }
    desktop::MenuPresenter* menu_presenter() override { return has_presenter ? &presenter : nullptr; }
    std::optional<PhysicalPosition> cursor_position() const override { return cursor; }
    std::optional<Monitor> primary_monitor() const override { return primary; }
    std::optional<std::string> user_directory(desktop::UserDirectory directory) const override {
        const auto found = directories.find(directory);
        return found == directories.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::string platform_version() const override { return version; }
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
    Result<Unit> open_display() override { return Unit{}; }
    void complete_own_launch() override {}
    Result<desktop::ShortcutRegistration> register_shortcut(const shortcut::Shortcut&) override {
        return desktop::ShortcutRegistration{};
    }
    Result<Unit> start_notifications(std::string_view) override { return Unit{}; }

    // The main window's life on a fake application; what a case wants to happen while the
    // loop runs is its `run_loop`.
    Result<desktop::MainWindowHandles> create_main_window(const desktop::MainWindowSetup& setup,
                                                          desktop::ShellEvents& handlers) override {
        life.push_back("create");
        events = &handlers;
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
    void page_changed(desktop::Application&, std::string_view) override {}
    void shell_command(desktop::Application&, desktop::Window&, keys::Command) override {}
    void notification_shown(desktop::Application&) override {}
    void notification_clicked(desktop::Application&) override {}
    keys::KeyVerdict key_pressed(desktop::Application&, desktop::Window&, const keys::Chord&, keys::KeyPass) override {
        return keys::KeyVerdict::not_ours;
    }
    bool wheel_turned(desktop::Application&, desktop::Window&, const keys::Wheel&) override { return false; }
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
    operations::OperationContext context{config,    backend,     events,    window_state,  state_file,
                                         resources, state_saves, listeners, close_handling};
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
