#include "platform/gtk/popup_window.hpp"

#include "keys/shell_keys.hpp"
#include "navigation/foreign_origin_bar.hpp"
#include "platform/gtk/desktop_launcher.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/navigation_controller.hpp"
#include "preferences/preferences.hpp"
#include "window/main_window.hpp"

namespace dorvatak::gtk {

namespace {

// Whether `window.open` was given a size or a place. This engine reports the bars as the
// same with features and without, so its geometry tells: without features it is the size
// the window has already (`window`'s default), with them the one the page asked for.
bool has_window_features(WebKitWindowProperties* properties, GtkWindow* window) {
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(window, &width, &height);
    return geometry.x != 0 || geometry.y != 0 || (geometry.width > 0 && geometry.width != width) ||
           (geometry.height > 0 && geometry.height != height);
}

constexpr int popup_width = 520;
constexpr int popup_height = 640;

}  // namespace

PopupWindow::PopupWindow(NavigationController& owner, WebKitWebView* view, const std::string& label,
                         std::string requested_uri, Opener opener, GtkWindow* parent, desktop::Application& app,
                         desktop::ShellEvents& events, std::optional<navigation::NewWindowKind> kind)
    : owner_(owner),
      view_(view),
      requested_uri_(std::move(requested_uri)),
      opener_(std::move(opener)),
      bridge_(view, label, label, app, events) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_transient_for(window_, parent);
    gtk_window_set_default_size(window_, popup_width, popup_height);
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ON_PARENT);
    content_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), content_);
    gtk_box_pack_end(GTK_BOX(content_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_widget_show(content_);
    signals_.emplace_back(view_, "close", &PopupWindow::on_close, this);
    signals_.emplace_back(view_, "decide-policy", &PopupWindow::on_decide_policy, this);
    signals_.emplace_back(view_, "load-changed", &PopupWindow::on_load_changed, this);
    signals_.emplace_back(view_, "create", &PopupWindow::on_create, this);
    signals_.emplace_back(view_, "notify::title", &PopupWindow::on_title_changed, this);
    signals_.emplace_back(window_, "delete-event", &PopupWindow::on_delete, this);
    if (kind) {
        become(*kind);
    } else {
        signals_.emplace_back(view_, "ready-to-show", &PopupWindow::on_ready_to_show, this);
    }
    update_title();
}

PopupWindow::~PopupWindow() {
    signals_.clear();
    gtk_widget_destroy(GTK_WIDGET(window_));
}

void PopupWindow::on_ready_to_show(WebKitWebView* view, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
    const auto kind = navigation::new_window_kind(self->owner_.scope(), self->requested_uri_,
                                                  has_window_features(properties, self->window_));
    if (kind == navigation::NewWindowKind::popup) {
        GdkRectangle geometry{};
        webkit_window_properties_get_geometry(properties, &geometry);
        if (geometry.width > 0 && geometry.height > 0)
            gtk_window_resize(self->window_, geometry.width, geometry.height);
    }
    self->become(kind);
}

void PopupWindow::become(navigation::NewWindowKind kind) {
    kind_ = kind;
    switch (kind) {
    case navigation::NewWindowKind::hand_to_desktop:
        // A new tab of another site is the browser's.
        open_with_desktop(requested_uri_, gtk_window_get_transient_for(window_));
        close();
        return;
    case navigation::NewWindowKind::popup:
        gtk_widget_show(GTK_WIDGET(window_));
        gtk_window_present(window_);
        return;
    case navigation::NewWindowKind::application_window: show_as_application_window(); return;
    }
}

void PopupWindow::show_as_application_window() {
    // A window of the application stands on its own beside the main one, as a browser's
    // second window does: not held above it, with the main window's size and icon.
    gtk_window_set_transient_for(window_, nullptr);
    gtk_window_set_position(window_, GTK_WIN_POS_NONE);
    GtkWindow* main = owner_.main_gtk_window();
    int width = static_cast<int>(window::normal_content_size.width);
    int height = static_cast<int>(window::normal_content_size.height);
    if (main && gtk_widget_get_visible(GTK_WIDGET(main))) gtk_window_get_size(main, &width, &height);
    gtk_window_resize(window_, width, height);
    if (main) gtk_window_set_icon(window_, gtk_window_get_icon(main));
    bar_ = std::make_unique<ForeignOriginBarWidget>(
        [this] { webkit_web_view_load_uri(view_, owner_.scope().start_address().c_str()); });
    find_bar_ = std::make_unique<FindBar>(view_);
    gtk_box_pack_end(GTK_BOX(content_), find_bar_->widget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content_), bar_->widget(), FALSE, FALSE, 0);
    webkit_web_view_set_zoom_level(view_, owner_.zoom_level());
    signals_.emplace_back(window_, "key-press-event", &PopupWindow::on_key_press, this);
    signals_.emplace_back(view_, "context-menu", &PopupWindow::on_context_menu, this);
    if (!committed_uri_.empty()) {
        bar_->show(
            redirect_return_.committed(owner_.scope(), committed_uri_, certificate_trusted(view_), opener_.address));
    }
    update_title();
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    gtk_window_present(window_);
}

void PopupWindow::on_close(WebKitWebView*, gpointer opaque) { static_cast<PopupWindow*>(opaque)->close(); }

gboolean PopupWindow::on_delete(GtkWidget*, GdkEvent*, gpointer opaque) {
    static_cast<PopupWindow*>(opaque)->close();
    return TRUE;
}

void PopupWindow::close() {
    if (closing_) return;
    closing_ = true;
    gtk_widget_hide(GTK_WIDGET(window_));
    owner_.popup_closed(this);
}

gboolean PopupWindow::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (self->is_application_window())
        return self->owner_.decide_window_navigation(view, decision, type, self->bar_.get(), self->redirect_return_);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    const std::string uri = request_uri(action);
    const auto verdict = navigation::decide_popup_navigation(
        self->owner_.scope(),
        {uri, initiator_of(action), self->committed_uri_, webkit_navigation_action_is_redirect(action) != FALSE});
    carry_out(decision, verdict, uri, self->window_);
    if (verdict.close_window) self->close();
    return TRUE;
}

void PopupWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    const char* raw = webkit_web_view_get_uri(view);
    const std::string uri = raw ? raw : "";
    if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
        stop_refused_load(view, uri);
        return;
    }
    if (event != WEBKIT_LOAD_COMMITTED) return;
    self->bridge_.document_committed(uri);
    const std::string creator = self->committed_uri_.empty() ? self->opener_.address : self->committed_uri_;
    self->committed_uri_ = uri;
    if (self->bar_) {
        self->bar_->show(
            self->redirect_return_.committed(self->owner_.scope(), uri, certificate_trusted(view), creator));
    }
    self->update_title();
}

GtkWidget* PopupWindow::on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer opaque) {
    auto* view = static_cast<PopupWindow*>(opaque)->owner_.new_window(opener, action);
    return view ? GTK_WIDGET(view) : nullptr;
}

void PopupWindow::on_title_changed(GObject*, GParamSpec*, gpointer opaque) {
    static_cast<PopupWindow*>(opaque)->update_title();
}

void PopupWindow::update_title() {
    const char* raw = webkit_web_view_get_uri(view_);
    const std::string uri = raw && *raw ? raw : requested_uri_;
    // A window without a site of its own yet shows its opener's; so does its padlock.
    const bool own_site = navigation::origin_of(uri).has_value();
    const bool secure = own_site ? certificate_trusted(view_) : opener_.secure;
    if (is_application_window()) {
        const char* title = webkit_web_view_get_title(view_);
        gtk_window_set_title(window_, navigation::application_window_title(owner_.scope(), uri, title ? title : "",
                                                                           secure, opener_.address)
                                          .c_str());
        return;
    }
    gtk_window_set_title(window_, navigation::popup_title(uri, secure, opener_.address).c_str());
}

gboolean PopupWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    const auto command = keys::command_for(chord_of(event));
    if (!command) return FALSE;
    // The page sees the key first, as in the main window.
    if (keys::page_sees_first(*command) && gtk_window_propagate_key_event(self->window_, event)) return TRUE;
    self->shell_key(*command);
    return TRUE;
}

void PopupWindow::shell_key(keys::Command command) {
    using keys::Command;
    switch (command) {
    case Command::quit: owner_.quit_key(); return;
    case Command::toggle_fullscreen: {
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
        const bool on = gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN);
        on ? gtk_window_unfullscreen(window_) : gtk_window_fullscreen(window_);
        return;
    }
    case Command::reload: webkit_web_view_reload(view_); return;
    case Command::reload_ignoring_cache: webkit_web_view_reload_bypass_cache(view_); return;
    case Command::inspector: webkit_web_inspector_show(webkit_web_view_get_inspector(view_)); return;
    case Command::find: find_bar_->open(); return;
    case Command::zoom_in:
        webkit_web_view_set_zoom_level(view_, preferences::zoom_in(webkit_web_view_get_zoom_level(view_)));
        return;
    case Command::zoom_out:
        webkit_web_view_set_zoom_level(view_, preferences::zoom_out(webkit_web_view_get_zoom_level(view_)));
        return;
    case Command::zoom_reset: webkit_web_view_set_zoom_level(view_, 1.0); return;
    }
}

gboolean PopupWindow::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                                      gpointer opaque) {
    static_cast<PopupWindow*>(opaque)->owner_.context_menu_opened(hit);
    return FALSE;
}

}  // namespace dorvatak::gtk
