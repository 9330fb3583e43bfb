#include "platform/gtk/main_window.hpp"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gtk/badge_drawing.hpp"
#include "platform/gtk/engine_features.hpp"
#include "platform/gtk/main_window_details.hpp"
#include "platform/gtk/pixbuf.hpp"
#include "platform/posix/startup_marks.hpp"

namespace dorvatak::gtk {

namespace {

// A size the page asks for is used as it is, within what the desktop can show: at least
// one pixel, and at most the extent of all monitors together (a larger window cannot be
// seen and costs the web engine a backing store of gigabytes), or the window's own normal
// size where that is larger: on a small desktop the window manager fits the window in, as
// it does any other. X11 caps it at 16 bits.
constexpr double max_x11_extent = 32767;

struct Extents {
    double width;
    double height;
};

Extents desktop_extents(int scale) {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (const Monitor& m : display_monitors()) {
        const std::int64_t r = m.geometry.x + std::int64_t{m.geometry.width};
        const std::int64_t b = m.geometry.y + std::int64_t{m.geometry.height};
        left = any ? std::min<std::int64_t>(left, m.geometry.x) : m.geometry.x;
        top = any ? std::min<std::int64_t>(top, m.geometry.y) : m.geometry.y;
        right = any ? std::max(right, r) : r;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
    }
    if (!any) return {max_x11_extent / scale, max_x11_extent / scale};
    return {std::min(double(right - left), max_x11_extent) / scale,
            std::min(double(bottom - top), max_x11_extent) / scale};
}

int sanitized_extent(double logical, double limit) {
    if (!std::isfinite(logical) || logical < 1) return 1;
    return static_cast<int>(std::lround(std::min(logical, std::max(1.0, limit))));
}

Extents at_least(Extents limit, LogicalSize floor) {
    return {std::min(std::max(limit.width, floor.width), max_x11_extent),
            std::min(std::max(limit.height, floor.height), max_x11_extent)};
}

PhysicalRect scaled(const GdkRectangle& r, int scale) {
    return {r.x * scale, r.y * scale, static_cast<std::uint32_t>(std::max(0, r.width) * scale),
            static_cast<std::uint32_t>(std::max(0, r.height) * scale)};
}

Monitor monitor_of(GdkMonitor* monitor) {
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry;
    GdkRectangle work_area;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    const char* model = gdk_monitor_get_model(monitor);
    return Monitor{model ? model : "", scaled(geometry, scale), scaled(work_area, scale), double(scale)};
}

}  // namespace

std::vector<Monitor> display_monitors() {
    std::vector<Monitor> monitors;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return monitors;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        monitors.push_back(monitor_of(gdk_display_get_monitor(display, i)));
    }
    return monitors;
}

MainWindow::MainWindow(const config::WindowConfig& config, const Icon& icon, WebKitWebView* web_view,
                       desktop::Application& app, desktop::ShellEvents& events)
    : label_(config.label),
      normal_size_(config.size),
      normal_min_size_(config.min_size),
      web_view_(web_view),
      app_(app),
      events_(events) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config.title.c_str());
    gtk_window_set_default_size(window_, static_cast<int>(config.size.width), static_cast<int>(config.size.height));
    set_min_content_size(config.min_size);
    // No position is configured: the window system centres the new window.
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window_, config.resizable);
    gtk_window_set_decorated(window_, config.decorations);
    plain_icon_ = pixbuf_from_rgba(icon.rgba, icon.width, icon.height);
    gtk_window_set_icon(window_, plain_icon_.get());

    // A column: the foreign-origin bar, when there is one, and the find bar above the web
    // view; the find bar takes no room while it is closed.
    content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), content_);
    find_bar_ = std::make_unique<FindBar>(web_view_);
    gtk_box_pack_end(GTK_BOX(content_), GTK_WIDGET(web_view_), TRUE, TRUE, 0);
    gtk_box_pack_end(GTK_BOX(content_), find_bar_->widget(), FALSE, FALSE, 0);
    gtk_widget_show(GTK_WIDGET(web_view_));
    gtk_widget_show(content_);
    // The page has the keyboard from the start, as a browser's content area has; without a
    // focus widget the window would keep every key to itself until the user clicks.
    gtk_widget_grab_focus(GTK_WIDGET(web_view_));

    signals_.emplace_back(window_, "delete-event", &MainWindow::on_delete, this);
    signals_.emplace_back(window_, "configure-event", &MainWindow::on_configure, this);
    signals_.emplace_back(window_, "window-state-event", &MainWindow::on_window_state, this);
    signals_.emplace_back(window_, "key-press-event", &MainWindow::on_key_press, this);
    signals_.emplace_back(window_, "focus-in-event", &MainWindow::on_focus_in, this);
    signals_.emplace_back(web_view_, "scroll-event", &MainWindow::on_scroll, this);
}

void MainWindow::set_icon_badge(const std::optional<std::string>& drawn) {
    if (!plain_icon_) return;
    const auto icon = with_badge(plain_icon_.get(), drawn);
    gtk_window_set_icon(window_, icon.get());
}

MainWindow::~MainWindow() {
    close_inspector();
    signals_.clear();
    gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::set_top_bar(GtkWidget* bar) { gtk_box_pack_start(GTK_BOX(content_), bar, FALSE, FALSE, 0); }

void MainWindow::set_title(const std::string& title) { gtk_window_set_title(window_, title.c_str()); }

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer opaque) {
    auto* self = static_cast<MainWindow*>(opaque);
    self->events_.close_requested(self->app_, *self);
    return TRUE;  // the window is never closed: the core decides what a close means
}

std::pair<int, int> MainWindow::frame_size() const {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!gdk_window || !gtk_widget_get_mapped(GTK_WIDGET(window_))) return {0, 0};
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    return {std::max(0, frame.width - gdk_window_get_width(gdk_window)),
            std::max(0, frame.height - gdk_window_get_height(gdk_window))};
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer opaque) {
    auto* self = static_cast<MainWindow*>(opaque);
    if (const auto frame = self->frame_size(); frame.first > 0 || frame.second > 0) self->last_frame_size_ = frame;
    const int scale = self->scale_factor();
    self->settle_requested_size(event->width, event->height);
    // Until the window manager has put the window on the screen (and again once it is
    // hidden), its place is the toolkit's guess, not one the window has had.
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(self->window_));
    const bool on_screen = gdk_window && !(gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_WITHDRAWN);
    if (const auto position = self->outer_position(); on_screen && position && position != self->last_position_) {
        self->last_position_ = position;
        self->events_.window_moved(*self, *position);
    }
    const PhysicalSize size{static_cast<std::uint32_t>(std::max(0, event->width) * scale),
                            static_cast<std::uint32_t>(std::max(0, event->height) * scale)};
    if (size != self->last_size_) {
        self->last_size_ = size;
        self->events_.window_resized(*self, size);
    }
    return FALSE;
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer opaque) {
    auto* self = static_cast<MainWindow*>(opaque);
    self->state_ = event->new_window_state;
    const bool out_of_sight =
        (event->new_window_state & (GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED)) != 0;
    if (out_of_sight != self->out_of_sight_) {
        self->out_of_sight_ = out_of_sight;
        self->events_.window_visibility_changed(self->app_, *self, !out_of_sight);
    }
    return FALSE;
}

keys::Chord chord_of(const GdkEventKey* event) {
    const guint state = event->state & gtk_accelerator_get_default_mod_mask();
    const char* name = gdk_keyval_name(gdk_keyval_to_lower(event->keyval));
    keys::Chord chord{name ? name : "", (state & GDK_CONTROL_MASK) != 0, (state & GDK_SHIFT_MASK) != 0,
                      (state & GDK_MOD1_MASK) != 0};
    for (char& c : chord.key) c = static_cast<char>(g_ascii_tolower(c));
    return chord;
}

// A key offered to the page goes to the focused widget: WebKit takes the event, hands it to
// the page, and when the page did not prevent its default action delivers it to the window
// once more, where the view lets it pass. So the second time through it comes back
// unhandled, and the core hears that the page left it.
gboolean MainWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer opaque) {
    auto* self = static_cast<MainWindow*>(opaque);
    const keys::Chord chord = chord_of(event);
    switch (self->events_.key_pressed(self->app_, *self, chord, keys::KeyPass::arriving)) {
    case keys::KeyVerdict::not_ours: return FALSE;
    case keys::KeyVerdict::taken: return TRUE;
    case keys::KeyVerdict::offer_to_page: break;
    }
    if (gtk_window_propagate_key_event(self->window_, event)) return TRUE;
    self->events_.key_pressed(self->app_, *self, chord, keys::KeyPass::left_by_page);
    return TRUE;
}

gboolean MainWindow::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer opaque) {
    auto* self = static_cast<MainWindow*>(opaque);
    const guint state = event->state & gtk_accelerator_get_default_mod_mask();
    keys::Wheel wheel;
    switch (event->direction) {
    case GDK_SCROLL_UP: wheel.direction = keys::Wheel::Direction::up; break;
    case GDK_SCROLL_DOWN: wheel.direction = keys::Wheel::Direction::down; break;
    case GDK_SCROLL_LEFT: wheel.direction = keys::Wheel::Direction::left; break;
    case GDK_SCROLL_RIGHT: wheel.direction = keys::Wheel::Direction::right; break;
    case GDK_SCROLL_SMOOTH: wheel.direction = keys::Wheel::Direction::smooth; break;
    }
    wheel.delta_y = event->direction == GDK_SCROLL_SMOOTH ? event->delta_y : 0;
    wheel.control = (state & GDK_CONTROL_MASK) != 0;
    wheel.shift = (state & GDK_SHIFT_MASK) != 0;
    wheel.other_modifiers = (state & ~guint(GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
    return self->events_.wheel_turned(self->app_, *self, wheel) ? TRUE : FALSE;
}

gboolean MainWindow::on_focus_in(GtkWidget*, GdkEventFocus*, gpointer opaque) {
    gtk_window_set_urgency_hint(static_cast<MainWindow*>(opaque)->window_, FALSE);
    return FALSE;
}

void MainWindow::set_zoom(double level) { webkit_web_view_set_zoom_level(web_view_, level); }

void MainWindow::reload(desktop::ReloadCache cache) {
    cache == desktop::ReloadCache::bypass ? webkit_web_view_reload_bypass_cache(web_view_)
                                          : webkit_web_view_reload(web_view_);
}

void MainWindow::show_inspector() { webkit_web_inspector_show(webkit_web_view_get_inspector(web_view_)); }

void MainWindow::close_inspector() {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(web_view_);
    if (inspector && webkit_web_inspector_get_web_view(inspector)) webkit_web_inspector_close(inspector);
}

void MainWindow::open_find() { find_bar_->open(); }

void MainWindow::set_timer_throttling(desktop::TimerThrottling throttling) {
    // The engine's own name for the throttling that stretches a hidden page's timers further
    // the longer they run (off by default in WebKitGTK). The settings reach the page's
    // process at once; an engine without the feature keeps its usual throttling.
    set_engine_feature(webkit_web_view_get_settings(web_view_), "HiddenPageDOMTimerThrottlingAutoIncreases",
                       throttling == desktop::TimerThrottling::strong);
}

void MainWindow::set_color_scheme(desktop::ColorScheme scheme) {
    // WebKitGTK derives the page's `prefers-color-scheme` from the toolkit's dark preference
    // and tells the page's process the moment it changes; the preference is the process's,
    // so the find bar, the foreign origin bar, the dialogs and the pop-ups follow with it.
    // A theme that is dark by its name or by GTK_THEME stays dark, as it draws the widgets.
    g_object_set(gtk_widget_get_settings(GTK_WIDGET(window_)), "gtk-application-prefer-dark-theme",
                 scheme == desktop::ColorScheme::dark ? TRUE : FALSE, nullptr);
}

bool MainWindow::has_focus() const { return gtk_window_is_active(window_); }

void MainWindow::request_attention() { gtk_window_set_urgency_hint(window_, TRUE); }

int MainWindow::scale_factor() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))); }

void MainWindow::show() {
    if (kept_position_ && !gtk_widget_get_visible(GTK_WIDGET(window_))) {
        gtk_window_move(window_, kept_position_->first, kept_position_->second);
    }
    kept_position_.reset();
    posix::mark_startup("ui", "window-shown");
    gtk_widget_show(GTK_WIDGET(window_));
    if (is_minimized()) gtk_window_deiconify(window_);
}

void MainWindow::hide() {
    // GTK forgets where a hidden window was and places it anew, centred, when it is shown
    // again; the window comes back where the user left it.
    if (gtk_widget_get_mapped(GTK_WIDGET(window_))) {
        int x = 0;
        int y = 0;
        gtk_window_get_position(window_, &x, &y);
        kept_position_ = {x, y};
    }
    gtk_widget_hide(GTK_WIDGET(window_));
}

void MainWindow::focus() {
    // Present with the X server's current time: the request then counts as fresh user
    // activity, so focus-stealing prevention does not swallow a raise that the user asked
    // for through the tray, a second launch or a shortcut.
    // A window on another desktop is brought to the one the user is looking at: window
    // managers do not switch desktops for an application's request.
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
        gdk_x11_window_move_to_current_desktop(gdk_window);
        gtk_window_present_with_time(window_, gdk_x11_get_server_time(gdk_window));
    } else {
        gtk_window_present(window_);
    }
}

namespace {

// The time of the user's action that a startup id carries ("…_TIME<n>"), or 0 without one.
guint32 launch_time(std::string_view launch_token) {
    const auto at = launch_token.rfind("_TIME");
    if (at == std::string_view::npos) return 0;
    const std::string digits(launch_token.substr(at + 5));
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || value == 0 || value > G_MAXUINT32) return 0;
    return static_cast<guint32>(value);
}

}  // namespace

void MainWindow::focus_for_launch(std::string_view launch_token) {
    const std::string id(launch_token);
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) {
        gtk_window_present(window_);
        gdk_notify_startup_complete_with_id(id.c_str());
        return;
    }
    // The window manager ties the window to the launch through its startup id, and weighs
    // the raise against the user's other actions by the launch's own time: the click that
    // started it. An id without a time is presented like any request of the user's.
    gdk_x11_window_move_to_current_desktop(gdk_window);
    gdk_window_set_startup_id(gdk_window, id.c_str());
    const guint32 time = launch_time(launch_token);
    if (time != 0) gdk_x11_window_set_user_time(gdk_window, time);
    gtk_window_present_with_time(window_, time != 0 ? time : gdk_x11_get_server_time(gdk_window));
    // The "remove" message of the launch's startup notification ends the dock's feedback.
    gdk_notify_startup_complete_with_id(id.c_str());
}

void MainWindow::minimize() { gtk_window_iconify(window_); }

void MainWindow::set_fullscreen(bool on) { on ? gtk_window_fullscreen(window_) : gtk_window_unfullscreen(window_); }

void MainWindow::set_maximized(bool on) { on ? gtk_window_maximize(window_) : gtk_window_unmaximize(window_); }

void MainWindow::set_decorations(bool on) { gtk_window_set_decorated(window_, on); }

void MainWindow::set_always_on_top(bool on) {
    keep_above_ = on;
    gtk_window_set_keep_above(window_, on);
}

void MainWindow::set_min_content_size(std::optional<LogicalSize> size) {
    GdkGeometry geometry{};
    if (!size) {
        gtk_window_set_geometry_hints(window_, nullptr, &geometry, GdkWindowHints(0));
        return;
    }
    const Extents limit = at_least(desktop_extents(scale_factor()), normal_min_size_);
    geometry.min_width = sanitized_extent(size->width, limit.width);
    geometry.min_height = sanitized_extent(size->height, limit.height);
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

void MainWindow::resize_logical(int width, int height) {
    requested_size_ = {width, height};
    resize_attempts_ = 1;
    requested_at_ = g_get_monotonic_time();
    gtk_window_resize(window_, width, height);
}

void MainWindow::settle_requested_size(int width, int height) {
    if (!requested_size_) return;
    if (*requested_size_ == std::pair{width, height}) {
        requested_size_.reset();
        return;
    }
    // A size request that crossed a change of the size hints can be answered by the window
    // manager enforcing the old hints, after which GTK takes that as the answer. Ask again,
    // a few times and only right after the request, so a user's own resize is never fought.
    // Answers to the requests before this one (a compact size, full screen, the new hints'
    // minimum) can still be on their way and each looks like a refusal, so allow for some.
    constexpr gint64 settle_window_us = 3000 * 1000;
    constexpr int max_attempts = 8;
    if (resize_attempts_ >= max_attempts || g_get_monotonic_time() - requested_at_ > settle_window_us) {
        requested_size_.reset();
        return;
    }
    ++resize_attempts_;
    gtk_window_resize(window_, requested_size_->first, requested_size_->second);
}

void MainWindow::set_content_size(LogicalSize size) {
    const Extents limit = at_least(desktop_extents(scale_factor()), normal_size_);
    resize_logical(sanitized_extent(size.width, limit.width), sanitized_extent(size.height, limit.height));
}

void MainWindow::set_content_size(PhysicalSize size) {
    const int scale = scale_factor();
    const Extents limit = at_least(desktop_extents(scale), normal_size_);
    resize_logical(sanitized_extent(double(size.width) / scale, limit.width),
                   sanitized_extent(double(size.height) / scale, limit.height));
}

void MainWindow::set_outer_position(PhysicalPosition position) {
    kept_position_.reset();  // a place asked for while hidden is the one to show it at
    const int scale = scale_factor();
    gtk_window_move(window_, position.x / scale, position.y / scale);
}

void MainWindow::center() {
    kept_position_.reset();
    const auto monitor = current_monitor();
    const auto monitors = display_monitors();
    if (!monitor && monitors.empty()) return;
    const PhysicalRect area = monitor ? monitor->geometry : monitors.front().geometry;
    const int scale = scale_factor();
    int width = 0;
    int height = 0;
    if (requested_size_) {
        std::tie(width, height) = *requested_size_;
    } else {
        gtk_window_get_size(window_, &width, &height);
    }
    // The frame adds to the content size. Right after decorations were switched back on the
    // window manager may not have framed the window yet; the frame it had last time is the
    // one it is about to get.
    auto [frame_width, frame_height] = frame_size();
    if (frame_width == 0 && frame_height == 0 && gtk_window_get_decorated(window_)) {
        std::tie(frame_width, frame_height) = last_frame_size_;
    }
    const std::int64_t outer_width = std::int64_t{width + frame_width} * scale;
    const std::int64_t outer_height = std::int64_t{height + frame_height} * scale;
    const std::int64_t x = area.x + (std::int64_t{area.width} - outer_width) / 2;
    const std::int64_t y = area.y + (std::int64_t{area.height} - outer_height) / 2;
    gtk_window_move(window_, static_cast<int>(x / scale), static_cast<int>(y / scale));
}

// The X server's answers where it has them; the toolkit's, in its scaled units, for a window
// that is not on the screen (its last place and size, or what it was asked for).
std::optional<PhysicalPosition> MainWindow::outer_position() const {
    if (const auto exact = exact_frame_position(window_)) return exact;
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    const int scale = scale_factor();
    return PhysicalPosition{x * scale, y * scale};
}

std::optional<PhysicalSize> MainWindow::inner_size() const {
    if (const auto exact = exact_content_size(window_)) return exact;
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    const int scale = scale_factor();
    return PhysicalSize{static_cast<std::uint32_t>(std::max(0, width) * scale),
                        static_cast<std::uint32_t>(std::max(0, height) * scale)};
}

std::optional<Monitor> MainWindow::current_monitor() const {
    // The monitor showing the largest part of the window. GDK would name the nearest
    // monitor even for a window entirely off every display; that window has none.
    const auto position = outer_position();
    const auto size = inner_size();
    if (!position || !size) return std::nullopt;
    const PhysicalRect frame{position->x, position->y, std::max<std::uint32_t>(size->width, 1),
                             std::max<std::uint32_t>(size->height, 1)};
    std::optional<Monitor> best;
    std::int64_t best_area = 0;
    for (const Monitor& m : display_monitors()) {
        if (!m.geometry.intersects(frame)) continue;
        const std::int64_t w =
            std::min<std::int64_t>(frame.x + std::int64_t{frame.width}, m.geometry.x + std::int64_t{m.geometry.width}) -
            std::max(frame.x, m.geometry.x);
        const std::int64_t h = std::min<std::int64_t>(frame.y + std::int64_t{frame.height},
                                                      m.geometry.y + std::int64_t{m.geometry.height}) -
                               std::max(frame.y, m.geometry.y);
        if (w * h > best_area) {
            best_area = w * h;
            best = m;
        }
    }
    return best;
}

bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool MainWindow::is_maximized() const { return gtk_window_is_maximized(window_); }
bool MainWindow::is_minimized() const { return state_ & GDK_WINDOW_STATE_ICONIFIED; }
bool MainWindow::is_fullscreen() const { return state_ & GDK_WINDOW_STATE_FULLSCREEN; }
bool MainWindow::is_decorated() const { return gtk_window_get_decorated(window_); }

}  // namespace dorvatak::gtk
