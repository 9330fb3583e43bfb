#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/backend.hpp"
#include "platform/gtk/bridge_transport.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

class NavigationController;

// A window the page opened with `window.open`, such as a sign-in at an identity provider.
// Its web view is related to the opener's, so `window.opener` and `postMessage` work and it
// shares the application's cookies. Its title names the site it shows. Its calls to the
// bridge go to the core under a label of its own, which the access policy admits nowhere.
// It closes on `window.close()`, on its close button, and with the application.
class PopupWindow {
public:
    PopupWindow(NavigationController& owner, WebKitWebView* view, const std::string& label, std::string requested_uri,
                GtkWindow* parent, platform::Application& app, platform::ShellEvents& events);
    ~PopupWindow();
    PopupWindow(const PopupWindow&) = delete;
    PopupWindow& operator=(const PopupWindow&) = delete;

    WebKitWebView* web_view() const { return view_; }

private:
    static void on_ready_to_show(WebKitWebView*, gpointer self);
    static void on_close(WebKitWebView*, gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    void close();
    void update_title();

    NavigationController& owner_;
    WebKitWebView* view_;  // owned by the window
    GtkWindow* window_ = nullptr;
    std::string requested_uri_;
    bool closing_ = false;
    std::vector<SignalConnection> signals_;
    BridgeTransport bridge_;
};

}  // namespace dorvatak::gtk
