#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

#include "desktop/backend.hpp"
#include "desktop/navigation.hpp"
#include "navigation/app_scope.hpp"
#include "pages/page_set.hpp"
#include "permissions/permission_state.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// The web engine as the shell sets it up: one web context with persistent website data
// under the per-user data and cache directories, the local page scheme, and the test
// certificate of a test build. It reports the main view's failed loads, the network's comings
// and goings and the end of the view's web process to the core, and carries out what it
// answers: the placeholder, a retry, a reload.
class WebEngine {
public:
    explicit WebEngine(const desktop::MainWindowSetup& setup);
    ~WebEngine();
    WebEngine(const WebEngine&) = delete;
    WebEngine& operator=(const WebEngine&) = delete;

    WebKitWebContext* context() const { return context_.get(); }
    const navigation::AppScope& scope() const { return scope_; }

    // A new web view with the shell's settings for the window labelled `label`, whose pages
    // get the bridge when the core gives that window one; the caller owns the floating
    // reference.
    WebKitWebView* create_web_view(std::string_view label);
    // A new web view in the same web process and session as `opener`, so that the two
    // documents can reach each other (`window.opener`) and share the application's cookies;
    // the caller owns the floating reference.
    WebKitWebView* create_related_view(WebKitWebView* opener, std::string_view label);
    // Starts the view on `url` and keeps it on the remote page through network failures.
    void load_remote(WebKitWebView* view, const std::string& url);

    // Called when a top-level document of `view` commits.
    std::function<void(WebKitWebView*)> on_page_committed;
    // Called when the core changes the main view's bar after a failed load.
    std::function<void(const desktop::BarChange&)> on_bar_change;
    // Answers a document's Permissions API query in any of the engine's views.
    std::function<permissions::State(const permissions::StateQuery&)> on_permission_query;

    // The website policies a top-level navigation loads with: sound without a click when the
    // core allows it, else nothing (the engine's own).
    WebKitWebsitePolicies* policies(bool sound_without_click) const;

private:
    static void serve_local_page(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self);
    WebKitWebView* answer_queries_of(WebKitWebView* view);
    gboolean carry_out(WebKitWebView* view, const desktop::LoadFailedVerdict& verdict);
    void schedule_crash_reload(std::chrono::milliseconds delay);
    void schedule_retry(std::chrono::milliseconds delay);
    void load_again(const std::string& address);
    WebKitUserContentManager* content_manager_for(std::string_view label) const;

    const pages::PageSet& pages_;
    const navigation::AppScope& scope_;
    desktop::NavigationEvents& navigation_;
    std::string label_;  // the main window's, whose view is kept on the application
    GObjectPtr<WebKitWebsiteDataManager> data_manager_;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_manager_;        // carries the bridge's mark
    GObjectPtr<WebKitUserContentManager> plain_content_manager_;  // for windows without the bridge
    GObjectPtr<WebKitSettings> settings_;
    GObjectPtr<WebKitWebsitePolicies> sound_allowed_;
    WebKitWebView* view_ = nullptr;  // the one view kept on the remote page
    SourceId retry_source_;
    SourceId crash_reload_source_;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
