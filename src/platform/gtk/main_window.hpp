#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "desktop/backend.hpp"
#include "desktop/view_controls.hpp"
#include "platform/gtk/find_bar.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// A top-level GtkWindow holding one web view. It carries the core's window requests out on
// GTK and reports the window's events to the core; it decides nothing itself.
class MainWindow final : public desktop::Window, public desktop::ViewControls {
public:
    MainWindow(const config::WindowConfig& config, const Icon& icon, WebKitWebView* web_view, desktop::Application& app,
               desktop::ShellEvents& events);
    ~MainWindow() override;

    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return web_view_; }
    // Puts `bar` above the web view; the window holds it from then on.
    void set_top_bar(GtkWidget* bar);
    void set_title(const std::string& title);
    // The window's icon with the application's badge drawn onto it (see with_badge), for
    // task bars that show window icons; nothing gives the plain icon back.
    void set_icon_badge(const std::optional<std::string>& drawn);

    std::string_view label() const override { return label_; }
    void show() override;
    void hide() override;
    void focus() override;
    void focus_for_launch(std::string_view launch_token) override;
    void minimize() override;
    void set_fullscreen(bool on) override;
    void set_maximized(bool on) override;
    void set_decorations(bool on) override;
    void set_always_on_top(bool on) override;
    void set_min_content_size(std::optional<LogicalSize> size) override;
    void set_content_size(LogicalSize size) override;
    void set_content_size(PhysicalSize size) override;
    void set_outer_position(PhysicalPosition position) override;
    void center() override;

    std::optional<PhysicalPosition> outer_position() const override;
    std::optional<PhysicalSize> inner_size() const override;
    std::optional<Monitor> current_monitor() const override;
    bool is_visible() const override;
    bool is_maximized() const override;
    bool is_minimized() const override;
    bool is_fullscreen() const override;
    bool is_decorated() const override;
    bool is_always_on_top() const { return keep_above_; }

    int scale_factor() const;

    void set_zoom(double level) override;
    void reload(desktop::ReloadCache cache) override;
    void show_inspector() override;
    // Closes the inspector if it is open. Before the page's process ends: an inspector left
    // open then is torn down with the window after the page it inspects has gone, and the
    // engine reads through a null pointer on the way out.
    void close_inspector();
    void open_find() override;
    void set_timer_throttling(desktop::TimerThrottling throttling) override;
    void set_color_scheme(desktop::ColorScheme scheme) override;
    bool has_focus() const override;
    void request_attention() override;

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer self);
    void resize_logical(int width, int height);
    std::pair<int, int> frame_size() const;
    void settle_requested_size(int width, int height);

    std::string label_;
    LogicalSize normal_size_;
    LogicalSize normal_min_size_;
    GtkWindow* window_ = nullptr;   // owned by GTK's toplevel list; destroyed in the destructor
    GtkWidget* content_ = nullptr;  // owned by the window
    WebKitWebView* web_view_ = nullptr;
    std::unique_ptr<FindBar> find_bar_;
    GObjectPtr<GdkPixbuf> plain_icon_;
    desktop::Application& app_;
    desktop::ShellEvents& events_;
    GdkWindowState state_ = GdkWindowState(0);
    // Until it is first mapped the window is out of sight; the core hears each change.
    bool out_of_sight_ = true;
    bool keep_above_ = false;
    std::optional<std::pair<int, int>> requested_size_;  // logical, until the window manager confirms
    int resize_attempts_ = 0;
    gint64 requested_at_ = 0;
    std::pair<int, int> last_frame_size_{0, 0};
    std::optional<PhysicalPosition> last_position_;
    std::optional<std::pair<int, int>> kept_position_;  // logical, the place it had when hidden
    std::optional<PhysicalSize> last_size_;
    std::vector<SignalConnection> signals_;
};

// A key press as the core's key table reads it.
keys::Chord chord_of(const GdkEventKey* event);

// Monitors of the default display in physical pixels.
std::vector<Monitor> display_monitors();

}  // namespace dorvatak::gtk
