#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/application.hpp"
#include "desktop/tray.hpp"
#include "desktop/view_controls.hpp"
#include "desktop/window.hpp"
#include "geometry.hpp"
#include "icon.hpp"
#include "reply.hpp"
#include "result.hpp"

// Stand-ins for the desktop, for tests of the portable core. They carry requests out on
// their own plain state, record every request in order and answer queries from fields that
// a test sets.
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

    bool shown_by_desktop() const override { return shown; }

private:
    desktop::TrayDescription description_;
};

struct Emitted {
    std::string target;
    std::string event;
    Json payload;
    bool operator==(const Emitted&) const = default;
};

class FakeViewControls final : public desktop::ViewControls {
public:
    void set_zoom(double level) override { zoom = level; }
    void reload(desktop::ReloadCache cache) override { reloads.push_back(cache); }
    void show_inspector() override { ++inspectors_shown; }
    void open_find() override { ++finds_opened; }
    void set_timer_throttling(desktop::TimerThrottling throttling) override { throttlings.push_back(throttling); }
    bool has_focus() const override { return focused; }
    void request_attention() override { ++attention_requests; }

    double zoom = 1.0;
    std::vector<desktop::ReloadCache> reloads;
    int inspectors_shown = 0;
    int finds_opened = 0;
    std::vector<desktop::TimerThrottling> throttlings;
    bool focused = false;
    int attention_requests = 0;
};

// A task posted to run after a delay, which the test runs when it wants time to have passed.
struct TimedTask {
    std::chrono::milliseconds delay;
    std::function<void()> task;
};

class FakeApplication final : public desktop::Application {
public:
    FakeViewControls& add_view_controls(std::string label) { return view_controls_[std::move(label)]; }
    void remove_view_controls(std::string_view label) {
        if (const auto found = view_controls_.find(label); found != view_controls_.end()) view_controls_.erase(found);
    }
    desktop::ViewControls* view_controls(std::string_view label) override {
        const auto found = view_controls_.find(label);
        return found == view_controls_.end() ? nullptr : &found->second;
    }
    // Without `has_timers` this desktop has none, as the throttled writes' tests want.
    bool post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        if (!has_timers) return false;
        timed.push_back({delay, std::move(task)});
        return true;
    }
    // Runs the timed tasks posted so far, in the order posted, as if their time had come.
    void run_timed() {
        auto tasks = std::move(timed);
        timed.clear();
        for (auto& t : tasks) t.task();
    }
    bool has_timers = false;
    std::vector<TimedTask> timed;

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
    std::vector<int> exit_requests;
    std::vector<std::string> completed_launches;
    // Every navigate request, as "label address".
    std::vector<std::string> navigated;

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
    desktop::Tray* tray(std::string_view id) override { return fake_tray(id); }
    const Icon* default_window_icon() const override { return icon ? &*icon : nullptr; }

    bool emit(std::string_view target, std::string_view event, const Json& payload) override {
        emitted.push_back({std::string(target), std::string(event), payload});
        return emit_accepted;
    }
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

private:
    std::map<std::string, std::unique_ptr<FakeWindow>, std::less<>> windows_;
    std::map<std::string, std::unique_ptr<FakeTray>, std::less<>> trays_;
    std::map<std::string, FakeViewControls, std::less<>> view_controls_;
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
