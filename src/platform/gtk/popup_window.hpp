#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/backend.hpp"
#include "navigation/navigation_policy.hpp"
#include "navigation/redirect_return.hpp"
#include "platform/gtk/bridge_transport.hpp"
#include "platform/gtk/find_bar.hpp"
#include "platform/gtk/foreign_origin_bar.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

class NavigationController;

// Where a window the page opened came from: the document that opened it, for the name of a
// window that has no site of its own yet (about:blank).
struct Opener {
    std::string address;
    bool secure = false;
};

// A window the page opened. Its web view is related to the opener's, so `window.opener` and
// `postMessage` work and it shares the application's cookies and storage. It is one of two
// kinds, which the core picks once the engine has read the window's features:
// - a pop-up (`window.open` with a size, a sign-in or a payment): small, titled with the
//   site it shows so the user can tell a real sign-in page from a look-alike;
// - an application window (`target="_blank"`, a middle click, `window.open` without
//   features, "Open Link in New Window"): sized and iconed like the main window, titled by
//   its document, with the foreign-origin bar when it leaves the application, the find bar
//   and the main window's keys.
// Neither has the bridge: its pages get no script interface, and a call that reaches the
// shell anyway goes to the core under a label of its own, which the access policy admits
// nowhere. Both close on `window.close()`, their close button, and with the application.
class PopupWindow {
public:
    // `kind` is known at once for a window the shell opens itself (a link); without it, the
    // engine's `ready-to-show` decides.
    PopupWindow(NavigationController& owner, WebKitWebView* view, const std::string& label, std::string requested_uri,
                Opener opener, GtkWindow* parent, desktop::Application& app, desktop::ShellEvents& events,
                std::optional<navigation::NewWindowKind> kind = std::nullopt);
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
    static void on_title_changed(GObject*, GParamSpec*, gpointer self);
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
    void become(navigation::NewWindowKind kind);
    void show_as_application_window();
    void close();
    void update_title();
    bool is_application_window() const { return kind_ == navigation::NewWindowKind::application_window; }
    void shell_key(keys::Command command);

    NavigationController& owner_;
    WebKitWebView* view_;  // owned by the window
    GtkWindow* window_ = nullptr;
    GtkWidget* content_ = nullptr;  // owned by the window
    std::string requested_uri_;
    Opener opener_;
    std::optional<navigation::NewWindowKind> kind_;
    std::string committed_uri_;  // the top document on screen; empty until the first one
    bool closing_ = false;
    // Only for an application window.
    std::unique_ptr<ForeignOriginBarWidget> bar_;
    std::unique_ptr<FindBar> find_bar_;
    navigation::RedirectReturn redirect_return_;
    std::vector<SignalConnection> signals_;
    BridgeTransport bridge_;
};

}  // namespace dorvatak::gtk
