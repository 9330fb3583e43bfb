#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/backend.hpp"
#include "desktop/navigation.hpp"
#include "platform/gtk/bridge_transport.hpp"
#include "platform/gtk/find_bar.hpp"
#include "platform/gtk/foreign_origin_bar.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

class NavigationController;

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
    // When the core is asked what the window becomes: at once for a window the shell opens
    // itself (a link), else once the engine has read the page's features (`ready-to-show`).
    enum class Shown { at_once, when_ready };

    PopupWindow(NavigationController& owner, WebKitWebView* view, const std::string& label, GtkWindow* parent,
                desktop::Application& app, desktop::ShellEvents& events, Shown shown);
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
    void become(const desktop::WindowReadyVerdict& verdict);
    void show_as_application_window(const desktop::WindowReadyVerdict& verdict);
    std::optional<desktop::WindowSize> main_window_size() const;
    void close();
    void update_title();
    void shell_key(keys::Command command);

    NavigationController& owner_;
    WebKitWebView* view_;  // owned by the window
    GtkWindow* window_ = nullptr;
    GtkWidget* content_ = nullptr;  // owned by the window
    std::string label_;
    bool closing_ = false;
    // Only for an application window.
    std::unique_ptr<ForeignOriginBarWidget> bar_;
    std::unique_ptr<FindBar> find_bar_;
    std::vector<SignalConnection> signals_;
    BridgeTransport bridge_;
};

}  // namespace dorvatak::gtk
