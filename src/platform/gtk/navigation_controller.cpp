/*
 * Four WebKit signals of the main window's web view become plain facts for the core, and the
 * verdict that comes back is carried out on the view, the bar, the desktop browser or a new
 * window. The static handlers only add the main window's label and bar; the work sits in methods
 * that take both as arguments, so that a PopupWindow, a friend, can use the same path with its
 * own. New windows are owned by popups_, and one that closes is removed from there by a task on
 * the main loop, which first checks alive_.
 */
#include "platform/gtk/navigation_controller.hpp"

#include <cstdio>

#include "platform/gtk/desktop_launcher.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/popup_window.hpp"
#include "platform/gtk/web_engine.hpp"
#include "platform/posix/startup_marks.hpp"

namespace dorvatak::gtk {

namespace {

constexpr guint middle_button = 2;

// gtk_widget_get_toplevel returns the topmost ancestor even when that is no window, as for a view
// not yet placed in one; the type check turns that case into nullptr.
GtkWindow* toplevel_of(WebKitWebView* view) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

std::string request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

std::string uri_of(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri ? uri : "";
}

}  // namespace

// All three conditions are needed: a plain http page has no TLS information at all, and a
// certificate that is present still counts as untrusted if even one error flag is set.
bool certificate_trusted(WebKitWebView* view) {
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors = GTlsCertificateFlags(0);
    return webkit_web_view_get_tls_info(view, &certificate, &errors) && certificate && errors == 0;
}

// The reason goes in as an argument, not as the format, so a percent sign in an address is printed
// as it stands.
void report_refusal(const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(stderr);
}

// The callback given to the bar asks the core for the way back each time it runs, so the address
// is not fixed here. It reads label_ and window_ through `this`.
NavigationController::NavigationController(WebEngine& engine, MainWindow& window, desktop::NavigationEvents& navigation,
                                           desktop::Application& app, desktop::ShellEvents& events)
    : engine_(engine),
      window_(window),
      navigation_(navigation),
      app_(app),
      events_(events),
      label_(window.label()),
      bar_([this] { webkit_web_view_load_uri(window_.web_view(), navigation_.back_requested(label_).c_str()); }) {
    window_.set_top_bar(bar_.widget());
    WebKitWebView* view = window_.web_view();
    // Each connection carries a bare `this`, so none may outlive the controller; signals_ holds
    // them for that reason.
    signals_.emplace_back(view, "decide-policy", &NavigationController::on_decide_policy, this);
    signals_.emplace_back(view, "load-changed", &NavigationController::on_load_changed, this);
    signals_.emplace_back(view, "create", &NavigationController::on_create, this);
    signals_.emplace_back(view, "context-menu", &NavigationController::on_context_menu, this);
}

NavigationController::~NavigationController() {
    // Signals go first, so that the main view cannot call in while the windows are being taken
    // down. The popups were built with a reference to this controller and therefore go while its
    // members still exist.
    signals_.clear();
    close_popups();
}

void NavigationController::close_popups() { popups_.clear(); }

void NavigationController::show_bar(const desktop::BarChange& change) { bar_.show(change.bar); }

GtkWindow* NavigationController::main_gtk_window() const { return window_.gtk_window(); }

double NavigationController::zoom_level() const { return webkit_web_view_get_zoom_level(window_.web_view()); }

void NavigationController::quit_key() { events_.shell_command(app_, window_, keys::Command::quit); }

gboolean NavigationController::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                                WebKitPolicyDecisionType type, gpointer opaque) {
    auto* self = static_cast<NavigationController*>(opaque);
    bool close_window = false;
    return self->decide_navigation(self->label_, view, decision, type, &self->bar_, close_window);
}

// Returns FALSE to leave the decision to WebKit and TRUE once it has been made here, even if it
// was to ignore the navigation. `close_window` is written only on the TRUE path, so the caller
// sets it beforehand.
gboolean NavigationController::decide_navigation(const std::string& label, WebKitWebView* view,
                                                 WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                                 ForeignOriginBarWidget* bar, bool& close_window) {
    // This check must precede the cast below: a response decision is a different type and carries
    // no navigation action.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the engine's own: show or download
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // The mouse button counts only together with a link click: button 2 on a link sets both
    // link_click and middle_button, while button 2 reported for another kind of navigation leaves
    // middle_button false.
    const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    const auto verdict = navigation_.navigation_requested({
        .window_label = label,
        .address = request_uri(action),
        .current_document = uri_of(view),
        .certificate_trusted = certificate_trusted(view),
        .new_window_action = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
        .link_click = link,
        .middle_button = link && webkit_navigation_action_get_mouse_button(action) == middle_button,
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
        .redirect = webkit_navigation_action_is_redirect(action) != FALSE,
    });
    using Engine = desktop::NavigationVerdict::Engine;
    switch (verdict.engine) {
    // With this answer the rest of the verdict is not read: no refusal is printed, no bar changes
    // and no window opens.
    case Engine::decides: return FALSE;
    case Engine::use:
        // Without a policies object the navigation is still allowed, just with the view's usual
        // policies.
        if (WebKitWebsitePolicies* policies = engine_.policies(verdict.sound_without_click)) {
            webkit_policy_decision_use_with_policies(decision, policies);
        } else {
            webkit_policy_decision_use(decision);
        }
        break;
    case Engine::ignore: webkit_policy_decision_ignore(decision); break;
    }
    // The parts below are independent of the engine's answer and of each other. For example,
    // `ignore` with open_in_browser set leaves the view where it is and hands the address to the
    // desktop.
    if (!verdict.refusal.empty()) report_refusal(verdict.refusal);
    if (!verdict.open_in_browser.empty()) open_with_desktop(verdict.open_in_browser, toplevel_of(view));
    // A verdict without a bar leaves the present one unchanged, and a window that has none passes
    // nullptr.
    if (verdict.bar && bar) bar->show(verdict.bar->bar);
    if (!verdict.load_afterwards.empty()) {
        // The engine is still inside its decision; the next load starts once it is done.
        auto kept = std::make_shared<GObjectPtr<WebKitWebView>>(GObjectPtr<WebKitWebView>::retain(view));
        // The task holds its own reference to the view, which therefore still exists if its window
        // closes first. The address is copied because the verdict ends with this call.
        invoke_on_main_loop(
            [kept, next = verdict.load_afterwards] { webkit_web_view_load_uri(kept->get(), next.c_str()); });
    }
    if (verdict.open_window) open_application_window(view, *verdict.open_window);
    close_window = verdict.close_window;
    return TRUE;
}

void NavigationController::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer opaque) {
    auto* self = static_cast<NavigationController*>(opaque);
    self->load_changed(self->label_, view, event, &self->bar_);
}

// Started, redirected and committed reach the core; finished only leaves its startup mark and
// returns. A redirect is passed on without a mark.
void NavigationController::load_changed(const std::string& label, WebKitWebView* view, WebKitLoadEvent event,
                                        ForeignOriginBarWidget* bar) {
    using Stage = desktop::LoadFact::Stage;
    Stage stage = Stage::started;
    switch (event) {
    case WEBKIT_LOAD_STARTED: stage = Stage::started; break;
    case WEBKIT_LOAD_REDIRECTED: stage = Stage::redirected; break;
    case WEBKIT_LOAD_COMMITTED: stage = Stage::committed; break;
    case WEBKIT_LOAD_FINISHED: posix::mark_startup("ui", "load-finished"); return;
    }
    if (stage == Stage::started) posix::mark_startup("ui", "load-started");
    if (stage == Stage::committed) posix::mark_startup("ui", "load-committed");
    const bool committed = stage == Stage::committed;
    // Trust is asked about only at the commit. An https page with a valid certificate thus reports
    // false when started and true when committed.
    const auto verdict = navigation_.load_changed({label, stage, uri_of(view), committed && certificate_trusted(view)});
    if (verdict.stop) {
        report_refusal(verdict.refusal);
        webkit_web_view_stop_loading(view);
    }
    if (verdict.bar && bar) bar->show(verdict.bar->bar);
}

// WebKit loads the requested address into the view returned here; nullptr means that no window is
// made.
GtkWidget* NavigationController::on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer opaque) {
    auto* self = static_cast<NavigationController*>(opaque);
    auto* view = self->new_window(self->label_, opener, action);
    return view ? GTK_WIDGET(view) : nullptr;
}

gboolean NavigationController::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                                               gpointer opaque) {
    auto* self = static_cast<NavigationController*>(opaque);
    self->context_menu_opened(self->label_, hit);
    return FALSE;  // the menu itself is shown as the engine and the rest of the shell make it
}

// The core hears of each opened menu, with an empty address when it is not over a link.
void NavigationController::context_menu_opened(const std::string& label, WebKitHitTestResult* hit) {
    const char* link =
        hit && webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    navigation_.context_menu_opened(label, link ? link : "");
}

// A refusal and a hand-over to the browser are carried out before the label is looked at, since
// they can come with an empty label, which means no window.
WebKitWebView* NavigationController::new_window(const std::string& label, WebKitWebView* opener,
                                                WebKitNavigationAction* action) {
    const auto verdict = navigation_.new_window_requested({
        .opener_label = label,
        .address = request_uri(action),
        .opener_address = uri_of(opener),
        .opener_certificate_trusted = certificate_trusted(opener),
        .link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
        .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
    });
    if (!verdict.refusal.empty()) report_refusal(verdict.refusal);
    if (!verdict.open_in_browser.empty()) open_with_desktop(verdict.open_in_browser, toplevel_of(opener));
    if (verdict.label.empty()) return nullptr;
    // WebKit requires the view made for a `create` signal to be related to its opener. The window
    // waits with showing itself until the engine reports it ready.
    auto popup = std::make_unique<PopupWindow>(*this, engine_.create_related_view(opener, verdict.label), verdict.label,
                                               window_.gtk_window(), app_, events_, PopupWindow::Shown::when_ready);
    // The pointer is taken before the popup moves into the list; popups_ keeps the ownership and
    // the caller only borrows the view.
    WebKitWebView* view = popup->web_view();
    popups_.push_back(std::move(popup));
    return view;
}

// No `create` signal stands behind this window, so its load is started here and it is shown at
// once.
void NavigationController::open_application_window(WebKitWebView* from,
                                                   const desktop::NavigationVerdict::ApplicationWindow& opened) {
    auto window = std::make_unique<PopupWindow>(*this, engine_.create_related_view(from, opened.label), opened.label,
                                                window_.gtk_window(), app_, events_, PopupWindow::Shown::at_once);
    webkit_web_view_load_uri(window->web_view(), opened.address.c_str());
    popups_.push_back(std::move(window));
}

void NavigationController::popup_closed(PopupWindow* popup) {
    // The window may be inside one of its own signal handlers: it goes once they are done.
    invoke_on_main_loop([this, alive = alive_.watcher(), popup] {
        // `popup` is only compared, not dereferenced: if close_popups has emptied the list by now,
        // nothing is left to erase.
        if (alive.expired()) return;
        std::erase_if(popups_, [&](const auto& p) { return p.get() == popup; });
    });
}

}  // namespace dorvatak::gtk
