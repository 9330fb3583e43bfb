#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/backend.hpp"
#include "navigation/app_scope.hpp"
#include "navigation/navigation_policy.hpp"
#include "navigation/redirect_return.hpp"
#include "platform/gtk/foreign_origin_bar.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

class MainWindow;
class PopupWindow;
class WebEngine;

// Carries the core's navigation decisions out on the main window's web view: where a
// navigation goes (the window, the desktop, nowhere), the foreign-origin bar, the way back
// to the application, and the windows the page opens (pop-ups and the application's own).
class NavigationController {
public:
    NavigationController(WebEngine& engine, MainWindow& window, const navigation::AppScope& scope,
                         desktop::Application& app, desktop::ShellEvents& events);
    ~NavigationController();
    NavigationController(const NavigationController&) = delete;
    NavigationController& operator=(const NavigationController&) = delete;

    // A top-level load of a foreign address failed: the bar says so and keeps its button.
    void foreign_load_failed(const std::string& uri);
    // Closes every window the page opened; they go with the application.
    void close_popups();

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);

    friend class PopupWindow;
    const navigation::AppScope& scope() const { return scope_; }
    GtkWindow* main_gtk_window() const;
    double zoom_level() const;
    // Decides a request for a new window from `opener`; returns the new window's web view,
    // or nullptr when the shell makes none.
    WebKitWebView* new_window(WebKitWebView* opener, WebKitNavigationAction* action);
    // A navigation of the main window or of an application window (`view`), whose bar and
    // way back after a redirect are `bar` and `redirect_return`. Always decides.
    gboolean decide_window_navigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, ForeignOriginBarWidget* bar,
                                      navigation::RedirectReturn& redirect_return);
    // The user opened the context menu over `hit`: a new window the engine asks for right
    // after, for that link, is the user's choice of "Open Link in New Window".
    void context_menu_opened(WebKitHitTestResult* hit);
    void quit_key();
    // Opens `uri` in a new application window beside the window of `from`.
    void open_application_window(WebKitWebView* from, const std::string& uri);
    void popup_closed(PopupWindow* popup);
    void back_to_application();

    WebEngine& engine_;
    MainWindow& window_;
    const navigation::AppScope& scope_;
    desktop::Application& app_;
    desktop::ShellEvents& events_;
    ForeignOriginBarWidget bar_;
    navigation::PopupGate popup_gate_;
    navigation::RedirectReturn redirect_return_;
    std::string failed_uri_;         // the foreign address whose load failed last, until the next load
    std::string committed_uri_;      // the main window's document on screen
    std::string context_menu_link_;  // the link under the context menu the user last opened
    gint64 context_menu_time_us_ = 0;
    std::vector<std::unique_ptr<PopupWindow>> popups_;
    unsigned popup_serial_ = 0;
    // Tells a deferred task whether the controller is still there.
    Liveness alive_;
    std::vector<SignalConnection> signals_;
};

// Facts about a navigation as the engine reports them, in the core's terms.
navigation::Initiator initiator_of(WebKitNavigationAction* action);
std::string request_uri(WebKitNavigationAction* action);

// Whether the engine trusts the connection of `view`'s committed document.
bool certificate_trusted(WebKitWebView* view);

// Writes a refusal's line to standard error.
void report_refusal(const std::string& reason);

// On a load of `view` that starts or is redirected: stops one that the core refuses for the
// main frame (a script or local file address, say), with its line. True when it was stopped.
bool stop_refused_load(WebKitWebView* view, const std::string& uri);

// Carries the core's verdict on a navigation out on the engine's decision: load it, hand the
// address to the desktop (with `parent` for the launch), or refuse it with its line. A load
// goes with `policies` when given (what the document may do without a click).
void carry_out(WebKitPolicyDecision* decision, const navigation::Decision& verdict, const std::string& uri,
               GtkWindow* parent, WebKitWebsitePolicies* policies = nullptr);

}  // namespace dorvatak::gtk
