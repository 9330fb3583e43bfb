#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "desktop/backend.hpp"
#include "navigation/app_scope.hpp"
#include "offline/offline_retry.hpp"
#include "pages/page_set.hpp"
#include "permissions/permission_state.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// The web engine as the shell sets it up: one web context with persistent website data
// under the per-user data and cache directories, the local page scheme, and the test
// certificate of a test build. It also brings the embedded placeholder on screen when the
// application cannot be reached, and retries it until it can; a failed load of any other
// site is only reported, never retried.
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
    // Called when a top-level load of an address outside the application failed.
    std::function<void(const std::string&)> on_foreign_load_failed;
    // Answers a document's Permissions API query in any of the engine's views.
    std::function<permissions::State(const permissions::StateQuery&)> on_permission_query;

    // The website policies a top-level navigation to `uri` loads with: sound without a click
    // where the core allows it, else nothing (the engine's own).
    WebKitWebsitePolicies* policies_for(const std::string& uri) const;

private:
    static void serve_local_page(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self);
    WebKitWebView* answer_queries_of(WebKitWebView* view);
    void schedule_crash_reload();
    void handle_failure(WebKitWebView* view, const std::string& uri, offline::LoadFailure failure);
    void schedule_retry(offline::OfflineRetry::Delay delay);
    void retry_now();
    WebKitUserContentManager* content_manager_for(std::string_view label) const;

    const pages::PageSet& pages_;
    navigation::AppScope scope_;
    GObjectPtr<WebKitWebsiteDataManager> data_manager_;
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_manager_;        // carries the bridge's mark
    GObjectPtr<WebKitUserContentManager> plain_content_manager_;  // for windows without the bridge
    GObjectPtr<WebKitSettings> settings_;
    GObjectPtr<WebKitWebsitePolicies> sound_allowed_;
    WebKitWebView* view_ = nullptr;  // the one view kept on the remote page
    offline::OfflineRetry retry_;
    SourceId retry_source_;
    SourceId crash_reload_source_;
    gint64 last_crash_reload_us_ = 0;
    bool showing_placeholder_ = false;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
