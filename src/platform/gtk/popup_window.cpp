#include "platform/gtk/popup_window.hpp"

#include "core/navigation/foreign_origin_bar.hpp"
#include "core/navigation/navigation_policy.hpp"
#include "platform/gtk/desktop_launcher.hpp"
#include "platform/gtk/navigation_controller.hpp"

namespace dorvatak::gtk {

namespace {

// Window features given to `window.open` turn the bars they do not name off; without any,
// the engine reports every bar as wanted, as for a browser's new tab.
bool has_window_features(WebKitWindowProperties* properties) {
    return !(webkit_window_properties_get_toolbar_visible(properties) &&
             webkit_window_properties_get_menubar_visible(properties) &&
             webkit_window_properties_get_locationbar_visible(properties));
}

bool is_web_address(const std::string& uri) { return uri.starts_with("https:") || uri.starts_with("http:"); }

constexpr int default_width = 520;
constexpr int default_height = 640;

}  // namespace

PopupWindow::PopupWindow(NavigationController& owner, WebKitWebView* view, const std::string& label,
                         std::string requested_uri, GtkWindow* parent, platform::Application& app,
                         platform::ShellEvents& events)
    : owner_(owner), view_(view), requested_uri_(std::move(requested_uri)), bridge_(view, label, label, app, events) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_transient_for(window_, parent);
    gtk_window_set_default_size(window_, default_width, default_height);
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    update_title();
    signals_.emplace_back(view_, "ready-to-show", &PopupWindow::on_ready_to_show, this);
    signals_.emplace_back(view_, "close", &PopupWindow::on_close, this);
    signals_.emplace_back(view_, "decide-policy", &PopupWindow::on_decide_policy, this);
    signals_.emplace_back(view_, "load-changed", &PopupWindow::on_load_changed, this);
    signals_.emplace_back(view_, "create", &PopupWindow::on_create, this);
    signals_.emplace_back(window_, "delete-event", &PopupWindow::on_delete, this);
}

PopupWindow::~PopupWindow() {
    signals_.clear();
    gtk_widget_destroy(GTK_WIDGET(window_));
}

void PopupWindow::on_ready_to_show(WebKitWebView* view, gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
    if (!has_window_features(properties) && is_web_address(self->requested_uri_)) {
        // `window.open(address)` without features is a new tab, which is the browser's.
        open_with_desktop(self->requested_uri_, gtk_window_get_transient_for(self->window_));
        self->close();
        return;
    }
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(properties, &geometry);
    if (geometry.width > 0 && geometry.height > 0) gtk_window_resize(self->window_, geometry.width, geometry.height);
    gtk_widget_show(GTK_WIDGET(self->window_));
    gtk_window_present(self->window_);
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

gboolean PopupWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer opaque) {
    auto* self = static_cast<PopupWindow*>(opaque);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const std::string uri = request && webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
    const auto verdict = navigation::decide_popup_navigation({uri, initiator_of(action), {}});
    carry_out(decision, verdict, uri, self->window_);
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
    self->update_title();
}

GtkWidget* PopupWindow::on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer opaque) {
    auto* view = static_cast<PopupWindow*>(opaque)->owner_.new_window(opener, action);
    return view ? GTK_WIDGET(view) : nullptr;
}

void PopupWindow::update_title() {
    const char* raw = webkit_web_view_get_uri(view_);
    const std::string uri = raw && *raw ? raw : requested_uri_;
    gtk_window_set_title(window_, navigation::popup_title(uri, certificate_trusted(view_)).c_str());
}

}  // namespace dorvatak::gtk
