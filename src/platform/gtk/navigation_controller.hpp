#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/backend.hpp"
#include "desktop/navigation.hpp"
#include "platform/gtk/foreign_origin_bar.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

class MainWindow;
class PopupWindow;
class WebEngine;

// Hands the engine's navigation signals of the main window and of the windows the page opens
// to the core, and carries out what it answers on the web views: where a navigation goes (the
// window, the desktop, nowhere), the foreign-origin bar, the way back to the application, and
// the windows the page opens (pop-ups and the application's own).
class NavigationController {
public:
    NavigationController(WebEngine& engine, MainWindow& window, desktop::NavigationEvents& navigation,
                         desktop::Application& app, desktop::ShellEvents& events);
    ~NavigationController();
    NavigationController(const NavigationController&) = delete;
    NavigationController& operator=(const NavigationController&) = delete;

    // Shows what the core decided for the main window's bar.
    void show_bar(const desktop::BarChange& change);
    // Closes every window the page opened; they go with the application.
    void close_popups();

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);

    friend class PopupWindow;
    desktop::NavigationEvents& navigation() const { return navigation_; }
    GtkWindow* main_gtk_window() const;
    double zoom_level() const;
    // The engine asks for a new window from `opener` of the window `label`; returns the new
    // window's web view, or nullptr when the shell makes none.
    WebKitWebView* new_window(const std::string& label, WebKitWebView* opener, WebKitNavigationAction* action);
    // A navigation of the window `label`, whose bar (if it has one) is `bar`. `close_window`
    // is set when the window goes with it.
    gboolean decide_navigation(const std::string& label, WebKitWebView* view, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, ForeignOriginBarWidget* bar, bool& close_window);
    // A top-level load of the window `label` started, was redirected or committed.
    void load_changed(const std::string& label, WebKitWebView* view, WebKitLoadEvent event,
                      ForeignOriginBarWidget* bar);
    // The user opened the context menu of the window `label` over `hit`.
    void context_menu_opened(const std::string& label, WebKitHitTestResult* hit);
    void quit_key();
    void open_application_window(WebKitWebView* from, const desktop::NavigationVerdict::ApplicationWindow& window);
    void popup_closed(PopupWindow* popup);

    WebEngine& engine_;
    MainWindow& window_;
    desktop::NavigationEvents& navigation_;
    desktop::Application& app_;
    desktop::ShellEvents& events_;
    std::string label_;
    ForeignOriginBarWidget bar_;
    std::vector<std::unique_ptr<PopupWindow>> popups_;
    // Tells a deferred task whether the controller is still there.
    Liveness alive_;
    std::vector<SignalConnection> signals_;
};

// Whether the engine trusts the connection of `view`'s committed document.
bool certificate_trusted(WebKitWebView* view);

// Writes a refusal's line to standard error.
void report_refusal(const std::string& reason);

}  // namespace dorvatak::gtk
