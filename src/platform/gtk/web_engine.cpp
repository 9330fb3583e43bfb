/*
 * Builds one WebKit context with its settings, makes the shell's views from it and links WebKit's
 * signals to the core. The constructor prepares storage, the local scheme and the content managers
 * before any view exists. load_remote then picks the one view whose failures and crashes are
 * followed: each signal is translated for the core's navigation object, and the verdict it returns
 * is carried out here as a load, a timer or a callback. Signal handlers and timers reach the
 * engine through a plain `this`, and the page set, scope and navigation object are held by
 * reference, so these must outlive it.
 */
#include "platform/gtk/web_engine.hpp"

#include <cstdio>
#include <cstring>

#include "config/app_config.hpp"
#include "platform/gtk/bridge_messages.hpp"
#include "platform/gtk/bridge_transport.hpp"
#include "platform/gtk/engine_features.hpp"
#include "platform/gtk/files.hpp"
#include "platform/gtk/render_path.hpp"
#include "platform/posix/startup_marks.hpp"
#include "spelling/spell_languages.hpp"
#include "text/failure_texts.hpp"
#include "window/main_window.hpp"

namespace dorvatak::gtk {

namespace {

// Drops the scheme and port, since a certificate exception is registered for a bare host. An
// origin that does not parse, or has no host, gives an empty string.
std::string host_of(const std::string& origin) {
    const GUriPtr uri(g_uri_parse(origin.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri) return {};
    const char* host = g_uri_get_host(uri.get());
    return host ? host : "";
}

// Sorts an engine error into the kinds of failure the core tells apart. The order of the tests
// matters: a cancelled load belongs to the same error domain as real network failures, so it has
// to be picked out by its code before the domains are compared.
offline::LoadFailure classify(const GError* error) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        return offline::LoadFailure::cancelled;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR || error->domain == G_IO_ERROR || error->domain == G_RESOLVER_ERROR ||
        error->domain == G_TLS_ERROR) {
        // Certificate trouble stays apart from a network that is merely down.
        return error->domain == G_TLS_ERROR ? offline::LoadFailure::tls : offline::LoadFailure::network;
    }
    // WebKitGTK reports soup transport failures under their own domain names.
    const char* domain = g_quark_to_string(error->domain);
    // Domains are matched by part of their name here, so one that merely contains "tls" counts as
    // a network failure; only G_TLS_ERROR gives the tls kind. An error with no domain name falls
    // through to other.
    if (domain && (std::strstr(domain, "soup") || std::strstr(domain, "network") || std::strstr(domain, "tls"))) {
        return offline::LoadFailure::network;
    }
    return offline::LoadFailure::other;
}

// Engine features that are off by default though the engine has them and an installed
// application expects them: `navigator.storage` with its estimate. An engine that lacks one
// leaves it out.
constexpr const char* turned_on_features[] = {"StorageAPI", "StorageAPIEstimate"};

// The settings object is shared by all views made here, so one call covers them.
void turn_on_features(WebKitSettings* settings) {
    for (const char* wanted : turned_on_features) set_engine_feature(settings, wanted, true);
}

WebKitPermissionState engine_state(permissions::State state) {
    switch (state) {
    case permissions::State::granted: return WEBKIT_PERMISSION_STATE_GRANTED;
    case permissions::State::denied: return WEBKIT_PERMISSION_STATE_DENIED;
    case permissions::State::prompt: return WEBKIT_PERMISSION_STATE_PROMPT;
    }
    // Reached only by a value outside the enumeration, which is treated as a refusal.
    return WEBKIT_PERMISSION_STATE_DENIED;
}

}  // namespace

// Sets the context up in full before a view can be made from it. The label is copied, while pages,
// scope and navigation stay references into what the setup names.
WebEngine::WebEngine(const desktop::MainWindowSetup& setup)
    : pages_(setup.pages), scope_(setup.scope), navigation_(setup.navigation), label_(setup.window.label) {
    const auto& id = setup.bundle_identifier;
    const std::string data_dir = user_data_directory(id);
    const std::string cache_dir = user_cache_directory(id);
    data_manager_ = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    context_ =
        GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data_manager_.get()));
    posix::mark_startup("ui", "context-made");

    // WebKitGTK keeps cookies in memory unless told where to store them; the remote
    // application's login must survive a restart.
    g_mkdir_with_parents(data_dir.c_str(), 0700);
    // SQLite creates a missing file but not its directory, which is why the directory is made
    // first, open to this user alone.
    const std::string cookie_file = data_dir + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context_.get()),
                                                 cookie_file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    // The bridge lives in a web-process extension of the shell's own, loaded into every web
    // process of this context.
    const std::string extension_dir = web_extension_directory();
    // Without a directory the engine keeps its own default, and no extension of the shell's is
    // asked for.
    if (!extension_dir.empty()) webkit_web_context_set_web_extensions_directory(context_.get(), extension_dir.c_str());

    webkit_web_context_register_uri_scheme(context_.get(), std::string(config::local_scheme).c_str(),
                                           &WebEngine::serve_local_page, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    // Secure, so that an HTTPS page using this scheme is not treated as mixing in insecure
    // content; local, so that ordinary web pages cannot link to it or load from it.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(config::local_scheme).c_str());
    webkit_security_manager_register_uri_scheme_as_local(security, std::string(config::local_scheme).c_str());

    // A test certificate is accepted for the application's host alone. Text that does not parse as
    // PEM adds no exception, and the engine's usual check stays in force.
    if (!setup.test_cert_pem.empty()) {
        const std::string& pem = setup.test_cert_pem;
        GErrorPtr error;
        GObjectPtr<GTlsCertificate> cert =
            GObjectPtr<GTlsCertificate>::adopt(g_tls_certificate_new_from_pem(pem.c_str(), -1, out(error)));
        if (cert) {
            webkit_web_context_allow_tls_certificate_for_host(context_.get(), cert.get(),
                                                              host_of(setup.app_origin).c_str());
        }
    }

    // Spelling in the user's languages; the engine's context menu then offers suggestions.
    // A language without an installed dictionary is left out by the engine.
    webkit_web_context_set_spell_checking_enabled(context_.get(), TRUE);
    // An unset variable reads as null, from which no string may be made, so it is passed on as an
    // empty text.
    const auto languages = spelling::spell_checking_languages(g_getenv("LANGUAGE") ? g_getenv("LANGUAGE") : "",
                                                              g_getenv("LANG") ? g_getenv("LANG") : "");
    std::vector<const char*> language_names;
    // The engine wants a null-terminated array, hence the extra slot: two languages need three
    // entries. The pointers borrow from `languages`, which must stay unchanged until the call
    // below.
    language_names.reserve(languages.size() + 1);
    for (const auto& language : languages) language_names.push_back(language.c_str());
    language_names.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context_.get(), language_names.data());

    // The handler is registered for its presence, not to receive messages. The web-process
    // extension looks for it in the mark's own script world and installs the bridge only in views
    // that have it; the plain manager lacks it, so its views get none.
    content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_in_world(
        content_manager_.get(), bridge::bridge_mark_handler, bridge::bridge_mark_world);
    plain_content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    settings_ = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings_.get(), setup.window.devtools ? TRUE : FALSE);
    // Pages from file addresses may read neither other files nor other origins.
    webkit_settings_set_allow_file_access_from_file_urls(settings_.get(), FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings_.get(), FALSE);
    webkit_settings_set_enable_javascript(settings_.get(), TRUE);
    // A document restored from the back-forward cache would come back without going through
    // the bridge's install; the shell keeps one document per view alive instead.
    webkit_settings_set_enable_page_cache(settings_.get(), FALSE);
    // Camera, microphone and screen capture, and calls between pages; each capture is
    // asked of the user before the page gets it.
    webkit_settings_set_enable_media_stream(settings_.get(), TRUE);
    webkit_settings_set_enable_webrtc(settings_.get(), TRUE);
    turn_on_features(settings_.get());
    // One policies object serves each navigation that may play sound unasked; policies() lends it
    // out.
    sound_allowed_ = GObjectPtr<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    // Without a GPU render node, compositing would run on the CPU through a software GL,
    // which costs the shell about a second of start-up and a third of its memory and gives
    // the page nothing.
    if (!has_render_node()) {
        webkit_settings_set_hardware_acceleration_policy(settings_.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    // The monitor belongs to GLib and outlives this object, so this connection has to be cut in
    // the destructor.
    signals_.emplace_back(g_network_monitor_get_default(), "network-changed", &WebEngine::on_network_changed, this);
}

// Cuts the connections while every member the handlers read is still there.
WebEngine::~WebEngine() { signals_.clear(); }

// The choice of manager is what decides whether a window has the bridge, so both ways of making a
// view go through here.
WebKitUserContentManager* WebEngine::content_manager_for(std::string_view label) const {
    return window::gets_bridge(label) ? content_manager_.get() : plain_content_manager_.get();
}

WebKitWebView* WebEngine::create_web_view(std::string_view label) {
    return answer_queries_of(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                     content_manager_for(label), "settings", settings_.get(), nullptr)));
}

// No context is passed, as the new view takes over its opener's. The content manager is named
// explicitly, so that the label, not the opener, decides about the bridge.
WebKitWebView* WebEngine::create_related_view(WebKitWebView* opener, std::string_view label) {
    return answer_queries_of(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                     content_manager_for(label), "settings", settings_.get(), nullptr)));
}

// The queries the engine passes on from any of its views are answered by the core, so that
// the application reads what the user answered. (WebKitGTK answers a pop-up's queries itself,
// with "prompt", and a frame's wherever the frame may not use the feature.)
WebKitWebView* WebEngine::answer_queries_of(WebKitWebView* view) {
    signals_.emplace_back(view, "query-permission-state", &WebEngine::on_query_permission_state, this);
    return view;
}

// Answers at once, before returning. With no listener set, FALSE leaves the query to the engine. A
// missing name or origin is passed on as an empty text, and the last field tells whether the main
// view asked; before load_remote has run, no view counts as that.
gboolean WebEngine::on_query_permission_state(WebKitWebView* view, WebKitPermissionStateQuery* query, gpointer opaque) {
    auto* self = static_cast<WebEngine*>(opaque);
    if (!self->on_permission_query) return FALSE;
    const GCharPtr origin(webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)));
    const char* name = webkit_permission_state_query_get_name(query);
    const permissions::StateQuery asked{name ? name : "", origin ? origin.get() : "", view == self->view_};
    webkit_permission_state_query_finish(query, engine_state(self->on_permission_query(asked)));
    return TRUE;
}

// The pointer is lent, not handed over. Null means that the caller sets no policies of its own.
WebKitWebsitePolicies* WebEngine::policies(bool sound_without_click) const {
    return sound_without_click ? sound_allowed_.get() : nullptr;
}

// Connects before loading, so that even an immediate failure is heard. Only this view gets these
// handlers; a failed load in a pop-up does not reach the core. Each call adds another set of
// connections, so a view should be passed in once.
void WebEngine::load_remote(WebKitWebView* view, const std::string& url) {
    view_ = view;
    signals_.emplace_back(view, "load-failed", &WebEngine::on_load_failed, this);
    signals_.emplace_back(view, "load-failed-with-tls-errors", &WebEngine::on_tls_failed, this);
    signals_.emplace_back(view, "load-changed", &WebEngine::on_load_changed, this);
    signals_.emplace_back(view, "web-process-terminated", &WebEngine::on_web_process_terminated, this);
    webkit_web_view_load_uri(view, url.c_str());
}

// Answers a request for the local scheme from the page set, or with a not-found error. The page is
// looked up by what follows the origin: if the origin has 12 characters, the path starts at the
// 13th. A URI with another origin is looked up as an empty path.
void WebEngine::serve_local_page(WebKitURISchemeRequest* request, gpointer opaque) {
    auto* self = static_cast<WebEngine*>(opaque);
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    const std::string_view origin = config::local_origin;
    std::string_view path = uri.starts_with(origin) ? uri.substr(origin.size()) : std::string_view{};
    auto page = self->pages_.page_for_path(path);
    if (!page) {
        const std::string text(text::failure_text(text::Failure::no_such_page));
        const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    // The bytes move into a string on the heap, which the GBytes deletes when its last user lets
    // go. The stream holds a reference of its own, so the engine can go on reading after this
    // function has returned. The data pointer is taken from the heap string because a short string
    // keeps its characters inside itself.
    auto* bytes = new std::string(std::move(page->bytes));
    const GBytesPtr body(g_bytes_new_with_free_func(
        bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes));
    GObjectPtr<GInputStream> stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body.get()));
    const auto length = static_cast<gint64>(g_bytes_get_size(body.get()));
    webkit_uri_scheme_request_finish(request, stream.get(), length, std::string(page->media_type).c_str());
}

// TRUE tells WebKit that the failure is dealt with and keeps its own error page away; FALSE lets
// that page appear.
gboolean WebEngine::on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
    auto* engine = static_cast<WebEngine*>(self);
    return engine->carry_out(view,
                             engine->navigation_.load_failed({engine->label_, uri ? uri : "", classify(error), false}));
}

// WebKit reports a rejected certificate through this signal without a GError, so there is nothing
// to classify and the kind is given directly. The last field, true only here, sets it apart from
// failures that came through load-failed.
gboolean WebEngine::on_tls_failed(WebKitWebView* view, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                  gpointer self) {
    auto* engine = static_cast<WebEngine*>(self);
    return engine->carry_out(
        view, engine->navigation_.load_failed({engine->label_, uri ? uri : "", offline::LoadFailure::tls, true}));
}

// The parts of a verdict are independent: it may ask for a page, a retry and a bar change
// together, or for none of them. The load goes to the view that failed, whereas a later retry goes
// to view_.
gboolean WebEngine::carry_out(WebKitWebView* view, const desktop::LoadFailedVerdict& verdict) {
    if (!verdict.load.empty()) webkit_web_view_load_uri(view, verdict.load.c_str());
    if (verdict.retry_after) schedule_retry(*verdict.retry_after);
    if (verdict.bar && on_bar_change) on_bar_change(*verdict.bar);
    return verdict.replaces_error_page ? TRUE : FALSE;
}

void WebEngine::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer opaque) {
    auto* self = static_cast<WebEngine*>(opaque);
    // Commit is the point where the new document replaces the old one; the started, redirected and
    // finished events are passed over.
    if (event == WEBKIT_LOAD_COMMITTED && self->on_page_committed) self->on_page_committed(view);
}

void WebEngine::on_network_changed(GNetworkMonitor*, gboolean available, gpointer opaque) {
    auto* self = static_cast<WebEngine*>(opaque);
    // The core hears of both directions and answers with an address to load, or an empty one when
    // the view should stay as it is.
    self->load_again(self->navigation_.network_changed(available != FALSE));
}

// Tells a process the shell ended itself from one stopped for its memory use; anything else counts
// as a crash. The report and the reload are decided separately, so either may come without the
// other.
void WebEngine::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer opaque) {
    auto* self = static_cast<WebEngine*>(opaque);
    const auto end = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API       ? desktop::ProcessEnd::ended_by_shell
                     : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? desktop::ProcessEnd::exceeded_memory
                                                                          : desktop::ProcessEnd::crashed;
    const auto verdict = self->navigation_.web_process_gone(self->label_, end);
    if (!verdict.report.empty()) {
        std::fprintf(stderr, "%s\n", verdict.report.c_str());
        // Flushed at once, so that the report is out even if the shell ends soon after.
        std::fflush(stderr);
    }
    if (verdict.reload_after) self->schedule_crash_reload(*verdict.reload_after);
}

// Holding the timer in one member means a second crash during the wait replaces the pending reload
// instead of adding another.
void WebEngine::schedule_crash_reload(std::chrono::milliseconds delay) {
    crash_reload_source_.reset(g_timeout_add(
        static_cast<guint>(delay.count()),
        [](gpointer opaque) -> gboolean {
            auto* self = static_cast<WebEngine*>(opaque);
            // Returning G_SOURCE_REMOVE destroys the source, so its id is given up first; removing
            // it again later would name a source that no longer exists.
            self->crash_reload_source_.ended();
            // The core is asked again when the time comes, since things may have changed during
            // the wait. It is asked even when there is no view, because its test stands first.
            if (self->navigation_.crash_reload_due() && self->view_) webkit_web_view_reload(self->view_);
            return G_SOURCE_REMOVE;
        },
        this));
}

// Works as the crash reload does, with a timer of its own, so the two can be pending side by side.
// A delay of 1500 milliseconds reaches GLib as 1500.
void WebEngine::schedule_retry(std::chrono::milliseconds delay) {
    retry_source_.reset(g_timeout_add(
        static_cast<guint>(delay.count()),
        [](gpointer opaque) -> gboolean {
            auto* self = static_cast<WebEngine*>(opaque);
            // Has to come before load_again, which resets this same member while its callback is
            // still running.
            self->retry_source_.ended();
            self->load_again(self->navigation_.retry_due());
            return G_SOURCE_REMOVE;
        },
        this));
}

// Shared by the retry timer and the network's return. Dropping the pending retry keeps a page that
// the returning network has just started from being loaded a second time when the timer fires. An
// empty address leaves such a retry in place.
void WebEngine::load_again(const std::string& address) {
    if (address.empty()) return;
    retry_source_.reset();
    if (view_) webkit_web_view_load_uri(view_, address.c_str());
}

}  // namespace dorvatak::gtk
