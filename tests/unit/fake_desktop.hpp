#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <chrono>
#include <cstdint>
#include <span>

#include "desktop/application.hpp"
#include "desktop/tray.hpp"
#include "desktop/window.hpp"
#include "geometry.hpp"
#include "icon.hpp"
#include "reply.hpp"
#include "result.hpp"

// Stand-ins for the desktop, for tests of the portable core: every facility of
// desktop::Application, as a backend must provide it. They carry requests out on their own
// plain state, record every request in order and answer queries from fields that a test sets;
// what the desktop can do at all is what the fields `has_*` make facts() report.
namespace dorvatak::fakes {

// A window that writes each request into `requests`, in a form meant to be compared with
// literal expectations:
//   "show" "hide" "focus" "center"
//   "set_fullscreen(on)" "set_maximized(off)" "set_decorations(off)" "set_always_on_top(on)"
//   "set_min_content_size(none)" "set_min_content_size(960.0x600.0)"
//   "set_content_size(1280.0x840.0)"   logical points, as JSON writes numbers
//   "set_content_size(1280x840px)"     physical pixels
//   "set_outer_position(-5,20)"
// Requests also update the fields the queries answer from (a shown window is visible, a
// moved one reports its new position), so that a sequence of calls sees consistent state.
class FakeWindow final : public desktop::Window {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}

    std::vector<std::string> requests;

    // Query answers; nothing in an optional means the window system could not tell.
    std::optional<PhysicalPosition> position = PhysicalPosition{};
    std::optional<PhysicalSize> size = PhysicalSize{1280, 840};
    std::optional<Monitor> monitor;
    bool visible = true;
    bool maximized = false;
    bool minimized = false;
    bool fullscreen = false;
    bool decorated = true;
    // Only requests change these; the seam has no query for them.
    bool always_on_top = false;
    std::optional<LogicalSize> min_content_size;
    std::optional<LogicalSize> content_size;

    std::string_view label() const override { return label_; }

    void show() override {
        requests.emplace_back("show");
        visible = true;
    }
    void hide() override {
        requests.emplace_back("hide");
        visible = false;
    }
    void focus() override { requests.emplace_back("focus"); }
    void focus_for_launch(std::string_view launch_token) override {
        requests.push_back("focus_for_launch(" + std::string(launch_token) + ")");
    }
    void minimize() override {
        requests.emplace_back("minimize");
        minimized = true;
    }
    void set_fullscreen(bool on) override {
        requests.push_back("set_fullscreen(" + switch_text(on) + ")");
        fullscreen = on;
    }
    void set_maximized(bool on) override {
        requests.push_back("set_maximized(" + switch_text(on) + ")");
        maximized = on;
    }
    void set_decorations(bool on) override {
        requests.push_back("set_decorations(" + switch_text(on) + ")");
        decorated = on;
    }
    void set_always_on_top(bool on) override {
        requests.push_back("set_always_on_top(" + switch_text(on) + ")");
        always_on_top = on;
    }
    void set_min_content_size(std::optional<LogicalSize> new_size) override {
        requests.push_back("set_min_content_size(" + (new_size ? size_text(*new_size) : std::string("none")) + ")");
        min_content_size = new_size;
    }
    void set_content_size(LogicalSize new_size) override {
        requests.push_back("set_content_size(" + size_text(new_size) + ")");
        content_size = new_size;
    }
    void set_content_size(PhysicalSize new_size) override {
        requests.push_back("set_content_size(" + std::to_string(new_size.width) + "x" +
                           std::to_string(new_size.height) + "px)");
        size = new_size;
    }
    void set_outer_position(PhysicalPosition new_position) override {
        requests.push_back("set_outer_position(" + std::to_string(new_position.x) + "," +
                           std::to_string(new_position.y) + ")");
        position = new_position;
    }
    void center() override { requests.emplace_back("center"); }

    std::optional<PhysicalPosition> outer_position() const override { return position; }
    std::optional<PhysicalSize> inner_size() const override { return size; }
    std::optional<Monitor> current_monitor() const override { return monitor; }
    bool is_visible() const override { return visible; }
    bool is_maximized() const override { return maximized; }
    bool is_minimized() const override { return minimized; }
    bool is_fullscreen() const override { return fullscreen; }
    bool is_decorated() const override { return decorated; }

private:
    static std::string switch_text(bool on) { return on ? "on" : "off"; }
    static std::string size_text(LogicalSize s) { return Json(s.width).dump() + "x" + Json(s.height).dump(); }

    std::string label_;
};

// A status icon that records "set_title(<text>)" and "set_tooltip(<text>)" in order.
class FakeTray final : public desktop::Tray {
public:
    explicit FakeTray(desktop::TrayDescription description) : description_(std::move(description)) {
        tooltip = description_.tooltip;
    }

    std::vector<std::string> requests;
    std::optional<std::string> title;
    std::string tooltip;
    bool shown = true;  // whether a panel shows it

    // What the icon was created from.
    const desktop::TrayDescription& description() const { return description_; }

    std::string_view id() const override { return description_.id; }
    void set_title(std::string_view text) override {
        requests.push_back("set_title(" + std::string(text) + ")");
        title = std::string(text);
    }
    void set_tooltip(std::string_view text) override {
        requests.push_back("set_tooltip(" + std::string(text) + ")");
        tooltip = std::string(text);
    }

    // What the page's own icons were given besides, kept apart from `requests`.
    std::optional<Icon> icon;
    std::vector<desktop::MenuItemDescription> menu;
    desktop::MenuChoice menu_chosen;
    bool visible = true;
    bool menu_on_left_click = false;

    void set_icon(const Icon& new_icon) override { icon = new_icon; }
    void set_menu(std::vector<desktop::MenuItemDescription> new_menu, desktop::MenuChoice chosen) override {
        menu = std::move(new_menu);
        menu_chosen = std::move(chosen);
        ++menus_given;
    }
    int menus_given = 0;
    void set_visible(bool on) override { visible = on; }
    void set_menu_on_left_click(bool on) override { menu_on_left_click = on; }
    bool shown_by_desktop() const override { return shown; }

private:
    desktop::TrayDescription description_;
};

// Details of a window, answered from fields; requests are recorded in order.
class FakeDetails final : public desktop::WindowDetails {
public:
    std::vector<std::string> requests;
    std::optional<PhysicalPosition> inner = PhysicalPosition{11, 32};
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

// Remembers what it was asked to show and the choices that came with it.
class FakePresenter final : public desktop::MenuPresenter {
public:
    struct Shown {
        std::vector<desktop::MenuItemDescription> menu;
        std::string window;
        std::optional<desktop::MenuPosition> position;
        desktop::MenuChoice chosen;

        // Chooses the entry reached by `path`, one index per level, as a user would.
        void choose(const std::vector<std::size_t>& path) const {
            const std::vector<desktop::MenuItemDescription>* level = &menu;
            const desktop::MenuItemDescription* entry = nullptr;
            for (const std::size_t index : path) {
                entry = &level->at(index);
                level = &entry->items;
            }
            if (entry) chosen(entry->id);
        }
    };
    std::vector<Shown> popups;
    std::vector<Shown> window_menus;  // nullopt menus are taken-away bars, shown empty
    std::vector<std::string> about;

    Result<Unit> popup(std::vector<desktop::MenuItemDescription> menu, std::string_view window_label,
                       std::optional<desktop::MenuPosition> position, desktop::MenuChoice chosen) override {
        popups.push_back({std::move(menu), std::string(window_label), position, std::move(chosen)});
        return Unit{};
    }
    void set_window_menu(std::string_view window_label, std::optional<std::vector<desktop::MenuItemDescription>> menu,
                         desktop::MenuChoice chosen) override {
        window_menus.push_back({menu ? std::move(*menu) : std::vector<desktop::MenuItemDescription>{},
                                std::string(window_label), std::nullopt, std::move(chosen)});
    }
    void show_about(std::string_view product_name, std::string_view version, std::string_view) override {
        about.push_back(std::string(product_name) + " " + std::string(version));
    }
};

// Records every badge the core shows, in order.
class FakeBadgeDisplay final : public desktop::BadgeDisplay {
public:
    std::vector<desktop::BadgeLook> shown;
    void show_badge(const desktop::BadgeLook& look) override { shown.push_back(look); }
};

// A notification service that shows everything it is given, or nothing at all.
class FakeNotifications final : public desktop::Notifications {
public:
    bool reachable = true;
    std::map<std::int64_t, desktop::NotificationContent> shown;
    std::vector<std::int64_t> closed;

    bool show(const desktop::NotificationContent& content, std::int64_t id) override {
        if (!reachable) return false;
        shown[id] = content;
        return true;
    }
    void close(std::int64_t id) override {
        closed.push_back(id);
        shown.erase(id);
    }
    std::vector<desktop::ShownNotification> active() const override {
        std::vector<desktop::ShownNotification> list;
        for (const auto& [id, content] : shown) list.push_back({id, content});
        return list;
    }
};

// A browser's keys on a window's page: each request recorded in order ("zoom(1.5)",
// "reload", "reload(bypass)", "inspector", "find", "attention", "timers(strong)", "scheme(dark)").
class FakeViewControls final : public desktop::ViewControls {
public:
    std::vector<std::string> requests;
    bool focused = true;

    void set_zoom(double level) override { requests.push_back("zoom(" + Json(level).dump() + ")"); }
    void reload(desktop::ReloadCache cache) override {
        requests.emplace_back(cache == desktop::ReloadCache::use ? "reload" : "reload(bypass)");
    }
    void show_inspector() override { requests.emplace_back("inspector"); }
    void open_find() override { requests.emplace_back("find"); }
    void set_timer_throttling(desktop::TimerThrottling throttling) override {
        requests.emplace_back(throttling == desktop::TimerThrottling::strong ? "timers(strong)" : "timers(usual)");
    }
    void set_color_scheme(desktop::ColorScheme scheme) override {
        requests.emplace_back(scheme == desktop::ColorScheme::dark ? "scheme(dark)" : "scheme(light)");
    }
    bool has_focus() const override { return focused; }
    void request_attention() override { requests.emplace_back("attention"); }
};

// Keeps every question with its answer, for a test to give.
class FakePrompt final : public desktop::PermissionPrompt {
public:
    struct Asked {
        desktop::PermissionQuestion question;
        std::function<void(desktop::PermissionChoice)> answered;
    };
    std::vector<Asked> asked;

    void ask(const desktop::PermissionQuestion& question,
             std::function<void(desktop::PermissionChoice)> answered) override {
        asked.push_back({question, std::move(answered)});
    }
};

struct Emitted {
    std::string target;
    std::string event;
    Json payload;
    bool operator==(const Emitted&) const = default;
};

class FakeApplication : public desktop::Application {
public:
    FakeWindow& add_window(std::string label) {
        auto window = std::make_unique<FakeWindow>(label);
        auto& added = *window;
        windows_[std::move(label)] = std::move(window);
        return added;
    }
    void remove_window(std::string_view label) {
        if (const auto found = windows_.find(label); found != windows_.end()) windows_.erase(found);
    }
    FakeTray* fake_tray(std::string_view id) {
        const auto found = trays_.find(id);
        return found == trays_.end() ? nullptr : found->second.get();
    }

    std::vector<Monitor> monitor_list;
    std::optional<Icon> icon;
    // When set, create_tray fails with this text and creates nothing.
    std::optional<std::string> create_tray_failure;
    std::vector<desktop::TrayDescription> tray_descriptions;
    // What emit answers.
    bool emit_accepted = true;
    std::vector<Emitted> emitted;
    // Every record publish_desktop was given, in order.
    std::vector<desktop::PageDesktop> published_desktops;
    std::vector<int> exit_requests;
    std::vector<std::string> completed_launches;
    // Every navigate request, as "label address".
    std::vector<std::string> navigated;

    // What the desktop can do; the stand-in has every facility, and these say which of them
    // facts() reports. Without them it is a desktop of windows and the shell's own tray icon.
    bool has_notifications = false;
    bool has_status_icons = false;
    bool has_timers = false;
    bool has_codec = false;
    bool has_presenter = false;
    bool has_details = false;

    FakeNotifications notifications_service;
    FakeBadgeDisplay badges;
    FakeDetails details;  // every window's
    FakeCodec codec;
    FakePresenter presenter;
    FakeViewControls controls;  // every window's
    FakePrompt prompt;          // every window's
    // The page's own status icons, as new_tray made them.
    std::vector<std::weak_ptr<FakeTray>> page_trays;
    // The tasks post_after was given, with their delays; a test fires them itself.
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    std::optional<PhysicalPosition> cursor = PhysicalPosition{-10, 20};
    std::optional<Monitor> primary;
    std::map<desktop::UserDirectory, std::string> directories;
    std::string version = "GTK 3.24, WebKitGTK 2.50";
    // The desktop as the page is told of it.
    desktop::Session session = desktop::Session::x11;
    desktop::StatusIconHost status_icon_host = desktop::StatusIconHost::none;
    std::optional<desktop::NotificationServer> notification_server;
    std::optional<bool> launcher_count;
    desktop::ColorScheme color_scheme = desktop::ColorScheme::light;

    desktop::DesktopFacts facts() const override {
        return {.notifications = has_notifications,
                .status_icons = has_status_icons,
                .timers = has_timers,
                .image_decoding = has_codec,
                .menus = has_presenter,
                .window_details = has_details,
                .session = session,
                .status_icon_host = status_icon_host,
                .notification_server = notification_server,
                .launcher_count = launcher_count,
                .color_scheme = color_scheme};
    }

    desktop::Window* window(std::string_view label) override {
        const auto found = windows_.find(label);
        return found == windows_.end() ? nullptr : found->second.get();
    }
    std::vector<Monitor> monitors() const override { return monitor_list; }

    Result<Unit> create_tray(desktop::TrayDescription description) override {
        tray_descriptions.push_back(description);
        if (create_tray_failure) return Result<Unit>::failure(*create_tray_failure);
        auto id = description.id;
        trays_[std::move(id)] = std::make_unique<FakeTray>(std::move(description));
        return Unit{};
    }
    Result<std::shared_ptr<desktop::Tray>> new_tray(desktop::TrayDescription description) override {
        auto made = std::make_shared<FakeTray>(std::move(description));
        page_trays.push_back(made);
        return std::shared_ptr<desktop::Tray>(made);
    }
    desktop::Tray* tray(std::string_view id) override { return fake_tray(id); }
    const Icon* default_window_icon() const override { return icon ? &*icon : nullptr; }

    bool emit(std::string_view target, std::string_view event, const Json& payload) override {
        emitted.push_back({std::string(target), std::string(event), payload});
        return emit_accepted;
    }
    void publish_desktop(const desktop::PageDesktop& desktop) override { published_desktops.push_back(desktop); }
    bool navigate(std::string_view label, std::string_view address) override {
        navigated.push_back(std::string(label) + " " + std::string(address));
        return windows_.contains(label);
    }
    void request_exit(int status) override { exit_requests.push_back(status); }
    void complete_launch(std::string_view launch_token) override { completed_launches.emplace_back(launch_token); }

    // Safe from any thread, as the real one is; the tasks run only when a test calls
    // run_posted, on the test's thread, in the order posted.
    void post(std::function<void()> task) override {
        const std::lock_guard lock(posted_mutex_);
        posted_.push_back(std::move(task));
    }
    void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        timers.emplace_back(delay, std::move(task));
    }
    std::size_t posted_count() {
        const std::lock_guard lock(posted_mutex_);
        return posted_.size();
    }
    void run_posted() {
        std::vector<std::function<void()>> tasks;
        {
            const std::lock_guard lock(posted_mutex_);
            tasks.swap(posted_);
        }
        for (auto& task : tasks) task();
    }

    desktop::Notifications& notifications() override { return notifications_service; }
    desktop::BadgeDisplay& badge_display() override { return badges; }
    desktop::WindowDetails* window_details(std::string_view label) override {
        return windows_.contains(label) ? &details : nullptr;
    }
    desktop::ImageCodec& image_codec() override { return codec; }
    desktop::MenuPresenter& menu_presenter() override { return presenter; }
    std::optional<PhysicalPosition> cursor_position() const override { return cursor; }
    std::optional<Monitor> primary_monitor() const override { return primary; }
    std::optional<std::string> user_directory(desktop::UserDirectory directory) const override {
        const auto found = directories.find(directory);
        return found == directories.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    desktop::ViewControls* view_controls(std::string_view label) override {
        return windows_.contains(label) ? &controls : nullptr;
    }
    desktop::PermissionPrompt* permission_prompt(std::string_view label) override {
        return windows_.contains(label) ? &prompt : nullptr;
    }
    std::string platform_version() const override { return version; }

private:
    std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows_;
    std::map<std::string, std::unique_ptr<FakeTray>, std::less<>> trays_;
    std::mutex posted_mutex_;
    std::vector<std::function<void()>> posted_;
};

// Collects the replies delivered through the responders it hands out, so a test can check
// that an invocation was answered exactly once, and how.
class ReplyLog {
public:
    Responder responder() {
        return Responder([this](Reply reply) { replies.push_back(std::move(reply)); }, "reply dropped unanswered");
    }

    std::vector<Reply> replies;
};

}  // namespace dorvatak::fakes
