#include "platform/gtk/navigation_controller.hpp"

#include <cstdio>

#include "navigation/foreign_origin_bar.hpp"
#include "platform/gtk/desktop_launcher.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/popup_window.hpp"
#include "platform/gtk/web_engine.hpp"

namespace dorvatak::gtk {

namespace {

constexpr guint middle_button = 2;

bool is_middle_click(WebKitNavigationAction* action) {
    return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
           webkit_navigation_action_get_mouse_button(action) == middle_button;
}

GtkWindow* toplevel_of(WebKitWebView* view) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// How long after the context menu opened its "Open Link in New Window" still counts as the
// user's choice: the menu may stay open while the user reads it.
constexpr gint64 context_menu_choice_us = 60 * G_USEC_PER_SEC;

}  // namespace

std::string request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

navigation::Initiator initiator_of(WebKitNavigationAction* action) {
    // A script's click() on a link is a link navigation too, but not the user's: only a
    // real gesture on a link counts as the user choosing where to go.
    const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    return link && webkit_navigation_action_is_user_gesture(action) ? navigation::Initiator::user_link
                                                                    : navigation::Initiator::page;
}

bool certificate_trusted(WebKitWebView* view) {
    GTlsCertificate* certificate = nullptr;
    GTlsCertificateFlags errors = GTlsCertificateFlags(0);
    return webkit_web_view_get_tls_info(view, &certificate, &errors) && certificate && errors == 0;
}

void report_refusal(const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(stderr);
}

bool stop_refused_load(WebKitWebView* view, const std::string& uri) {
    const auto admitted = navigation::admit_main_frame_load(uri);
    if (admitted.verdict != navigation::Verdict::refuse) return false;
    report_refusal(admitted.reason);
    webkit_web_view_stop_loading(view);
    return true;
}

void carry_out(WebKitPolicyDecision* decision, const navigation::Decision& verdict, const std::string& uri,
               GtkWindow* parent, WebKitWebsitePolicies* policies) {
    switch (verdict.verdict) {
    case navigation::Verdict::load:
        if (policies) return webkit_policy_decision_use_with_policies(decision, policies);
        webkit_policy_decision_use(decision);
        return;
    case navigation::Verdict::hand_to_desktop:
        webkit_policy_decision_ignore(decision);
        open_with_desktop(uri, parent);
        return;
    case navigation::Verdict::refuse:
        webkit_policy_decision_ignore(decision);
        report_refusal(verdict.reason);
        return;
    }
}

NavigationController::NavigationController(WebEngine& engine, MainWindow& window, const navigation::AppScope& scope,
                                           desktop::Application& app, desktop::ShellEvents& events)
    : engine_(engine), window_(window), scope_(scope), app_(app), events_(events), bar_([this] {
          back_to_application();
      }) {
    window_.set_top_bar(bar_.widget());
    WebKitWebView* view = window_.web_view();
    signals_.emplace_back(view, "decide-policy", &NavigationController::on_decide_policy, this);
    signals_.emplace_back(view, "load-changed", &NavigationController::on_load_changed, this);
    signals_.emplace_back(view, "create", &NavigationController::on_create, this);
    signals_.emplace_back(view, "context-menu", &NavigationController::on_context_menu, this);
}

NavigationController::~NavigationController() {
    signals_.clear();
    close_popups();
}

void NavigationController::close_popups() { popups_.clear(); }

void NavigationController::back_to_application() {
    webkit_web_view_load_uri(window_.web_view(), scope_.start_address().c_str());
}

void NavigationController::foreign_load_failed(const std::string& uri) {
    failed_uri_ = uri;
    bar_.show(navigation::bar_for_failed_load(scope_, uri));
}

GtkWindow* NavigationController::main_gtk_window() const { return window_.gtk_window(); }

double NavigationController::zoom_level() const { return webkit_web_view_get_zoom_level(window_.web_view()); }

void NavigationController::quit_key() { events_.shell_command(app_, window_, keys::Command::quit); }

gboolean NavigationController::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                                WebKitPolicyDecisionType type, gpointer opaque) {
    auto* self = static_cast<NavigationController*>(opaque);
    return self->decide_window_navigation(view, decision, type, &self->bar_, self->redirect_return_);
}

gboolean NavigationController::decide_window_navigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                                                        WebKitPolicyDecisionType type, ForeignOriginBarWidget* bar,
                                                        navigation::RedirectReturn& redirect_return) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the engine's own: show or download
    auto* navigation_decision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation_decision);
    const std::string uri = request_uri(action);
    GtkWindow* parent = toplevel_of(view);

    // A link with a target, or a middle click: what a browser opens in a new tab.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || is_middle_click(action)) {
        if (initiator_of(action) != navigation::Initiator::user_link) return FALSE;  // window.open: see `create`
        const auto verdict = popup_gate_.decide(
            scope_, {uri, navigation::Initiator::user_link, webkit_navigation_action_is_user_gesture(action) != FALSE},
            navigation::PopupGate::Clock::now());
        webkit_policy_decision_ignore(decision);
        switch (verdict.verdict) {
        case navigation::NewWindowVerdict::refuse: report_refusal(verdict.reason); break;
        case navigation::NewWindowVerdict::hand_to_desktop: open_with_desktop(uri, parent); break;
        case navigation::NewWindowVerdict::shell_window: open_application_window(view, uri); break;
        }
        return TRUE;
    }

    const char* current = webkit_web_view_get_uri(view);
    const bool redirect = webkit_navigation_action_is_redirect(action) != FALSE;
    const auto verdict = navigation::decide_main_window_navigation(
        scope_, {uri, initiator_of(action), current ? current : "", redirect});
    carry_out(decision, verdict, uri, parent, engine_.policies_for(uri));
    if (verdict.verdict == navigation::Verdict::hand_to_desktop && redirect) {
        // The load is gone with its redirect; the window goes back to the application.
        const auto next = redirect_return.redirected_out(scope_, uri);
        if (bar) bar->show(redirect_return.notice());
        if (next) {
            auto kept = std::make_shared<GObjectPtr<WebKitWebView>>(GObjectPtr<WebKitWebView>::retain(view));
            invoke_on_main_loop([kept, next = *next] { webkit_web_view_load_uri(kept->get(), next.c_str()); });
        }
    }
    return TRUE;
}

void NavigationController::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer opaque) {
    auto* self = static_cast<NavigationController*>(opaque);
    const char* raw = webkit_web_view_get_uri(view);
    const std::string uri = raw ? raw : "";
    if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
        if (event == WEBKIT_LOAD_STARTED) self->failed_uri_.clear();
        stop_refused_load(view, uri);
        return;
    }
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // The engine's error page for a foreign site commits under the failed address.
    if (!self->failed_uri_.empty() && uri == self->failed_uri_) return;
    // A document without a site of its own (about:blank) belongs to the one it replaced.
    const std::string creator = std::move(self->committed_uri_);
    self->committed_uri_ = uri;
    self->bar_.show(self->redirect_return_.committed(self->scope_, uri, certificate_trusted(view), creator));
}

GtkWidget* NavigationController::on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer opaque) {
    auto* view = static_cast<NavigationController*>(opaque)->new_window(opener, action);
    return view ? GTK_WIDGET(view) : nullptr;
}

gboolean NavigationController::on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                                               gpointer opaque) {
    static_cast<NavigationController*>(opaque)->context_menu_opened(hit);
    return FALSE;  // the menu itself is shown as the engine and the rest of the shell make it
}

void NavigationController::context_menu_opened(WebKitHitTestResult* hit) {
    const char* link =
        hit && webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    context_menu_link_ = link ? link : "";
    context_menu_time_us_ = g_get_monotonic_time();
}

WebKitWebView* NavigationController::new_window(WebKitWebView* opener, WebKitNavigationAction* action) {
    const std::string uri = request_uri(action);
    // The engine's "Open Link in New Window" asks for its window without a gesture of its
    // own; the user's choice of the item is one, for the link the menu was opened on.
    bool gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
    if (!context_menu_link_.empty() && uri == context_menu_link_ &&
        g_get_monotonic_time() - context_menu_time_us_ < context_menu_choice_us) {
        gesture = true;
        context_menu_link_.clear();
    }
    // Whether `window.open` had features is known only once the new view gets its window
    // properties; the window asks the core again then.
    const auto verdict =
        popup_gate_.decide(scope_, {uri, initiator_of(action), gesture}, navigation::PopupGate::Clock::now());
    switch (verdict.verdict) {
    case navigation::NewWindowVerdict::refuse: report_refusal(verdict.reason); return nullptr;
    case navigation::NewWindowVerdict::hand_to_desktop: open_with_desktop(uri, toplevel_of(opener)); return nullptr;
    case navigation::NewWindowVerdict::shell_window: break;
    }
    const std::string label = "window-" + std::to_string(++popup_serial_);
    const char* opener_uri = webkit_web_view_get_uri(opener);
    auto popup = std::make_unique<PopupWindow>(*this, engine_.create_related_view(opener, label), label, uri,
                                               Opener{opener_uri ? opener_uri : "", certificate_trusted(opener)},
                                               window_.gtk_window(), app_, events_);
    WebKitWebView* view = popup->web_view();
    popups_.push_back(std::move(popup));
    return view;
}

void NavigationController::open_application_window(WebKitWebView* from, const std::string& uri) {
    const std::string label = "window-" + std::to_string(++popup_serial_);
    const char* from_uri = webkit_web_view_get_uri(from);
    auto window =
        std::make_unique<PopupWindow>(*this, engine_.create_related_view(from, label), label, uri,
                                      Opener{from_uri ? from_uri : "", certificate_trusted(from)}, window_.gtk_window(),
                                      app_, events_, navigation::NewWindowKind::application_window);
    webkit_web_view_load_uri(window->web_view(), uri.c_str());
    popups_.push_back(std::move(window));
}

void NavigationController::popup_closed(PopupWindow* popup) {
    // The window may be inside one of its own signal handlers: it goes once they are done.
    invoke_on_main_loop([this, alive = alive_.watcher(), popup] {
        if (alive.expired()) return;
        std::erase_if(popups_, [&](const auto& p) { return p.get() == popup; });
    });
}

}  // namespace dorvatak::gtk
