#include "platform/gtk/navigation_controller.hpp"

#include <cstdio>

#include "core/navigation/foreign_origin_bar.hpp"
#include "platform/gtk/desktop_launcher.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/popup_window.hpp"
#include "platform/gtk/web_engine.hpp"

namespace dorvatak::gtk {

namespace {

constexpr guint middle_button = 2;

std::string request_uri(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

bool is_middle_click(WebKitNavigationAction* action) {
    return webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
           webkit_navigation_action_get_mouse_button(action) == middle_button;
}

}  // namespace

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
                                           platform::Application& app, platform::ShellEvents& events)
    : engine_(engine), window_(window), scope_(scope), app_(app), events_(events), bar_([this] {
          back_to_application();
      }) {
    window_.set_top_bar(bar_.widget());
    WebKitWebView* view = window_.web_view();
    signals_.emplace_back(view, "decide-policy", &NavigationController::on_decide_policy, this);
    signals_.emplace_back(view, "load-changed", &NavigationController::on_load_changed, this);
    signals_.emplace_back(view, "create", &NavigationController::on_create, this);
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

gboolean NavigationController::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                                WebKitPolicyDecisionType type, gpointer opaque) {
    auto* self = static_cast<NavigationController*>(opaque);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the engine's own: show or download
    auto* navigation_decision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation_decision);
    const std::string uri = request_uri(action);

    // A link with a target, or a middle click: what a browser opens in a new tab.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || is_middle_click(action)) {
        if (initiator_of(action) != navigation::Initiator::user_link) return FALSE;  // window.open: see `create`
        const auto verdict = self->popup_gate_.decide(
            {uri, navigation::Initiator::user_link, webkit_navigation_action_is_user_gesture(action) != FALSE, false},
            navigation::PopupGate::Clock::now());
        webkit_policy_decision_ignore(decision);
        if (verdict.verdict == navigation::NewWindowVerdict::refuse) {
            report_refusal(verdict.reason);
        } else {
            open_with_desktop(uri, self->window_.gtk_window());
        }
        return TRUE;
    }

    const char* current = webkit_web_view_get_uri(view);
    const auto verdict =
        navigation::decide_main_window_navigation(self->scope_, {uri, initiator_of(action), current ? current : ""});
    carry_out(decision, verdict, uri, self->window_.gtk_window(), self->engine_.policies_for(uri));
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
    self->bar_.show(navigation::bar_for_document(self->scope_, uri, certificate_trusted(view)));
}

GtkWidget* NavigationController::on_create(WebKitWebView* opener, WebKitNavigationAction* action, gpointer opaque) {
    auto* view = static_cast<NavigationController*>(opaque)->new_window(opener, action);
    return view ? GTK_WIDGET(view) : nullptr;
}

WebKitWebView* NavigationController::new_window(WebKitWebView* opener, WebKitNavigationAction* action) {
    const std::string uri = request_uri(action);
    // Whether `window.open` had features is known only once the new view gets its window
    // properties; the pop-up asks again then and hands a plain new tab to the browser.
    const auto verdict =
        popup_gate_.decide({uri, initiator_of(action), webkit_navigation_action_is_user_gesture(action) != FALSE, true},
                           navigation::PopupGate::Clock::now());
    switch (verdict.verdict) {
    case navigation::NewWindowVerdict::refuse: report_refusal(verdict.reason); return nullptr;
    case navigation::NewWindowVerdict::hand_to_desktop: open_with_desktop(uri, window_.gtk_window()); return nullptr;
    case navigation::NewWindowVerdict::popup: break;
    }
    auto popup = std::make_unique<PopupWindow>(*this, engine_.create_related_view(opener),
                                               "popup-" + std::to_string(++popup_serial_), uri, window_.gtk_window(),
                                               app_, events_);
    WebKitWebView* view = popup->web_view();
    popups_.push_back(std::move(popup));
    return view;
}

void NavigationController::popup_closed(PopupWindow* popup) {
    // The pop-up may be inside one of its own signal handlers: it goes once they are done.
    invoke_on_main_loop([this, alive = alive_.watcher(), popup] {
        if (alive.expired()) return;
        std::erase_if(popups_, [&](const auto& p) { return p.get() == popup; });
    });
}

}  // namespace dorvatak::gtk
