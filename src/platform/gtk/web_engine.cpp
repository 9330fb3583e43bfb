#include "platform/gtk/web_engine.hpp"
#include "platform/gtk/engine_features.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/app_config.hpp"
#include "permissions/engine_allowances.hpp"
#include "platform/gtk/bridge_messages.hpp"
#include "platform/gtk/bridge_transport.hpp"
#include "platform/gtk/files.hpp"
#include "spelling/spell_languages.hpp"
#include "text/texts.hpp"
#include "window/main_window.hpp"

namespace dorvatak::gtk {

namespace {

std::string host_of(const std::string& origin) {
    GUri* uri = g_uri_parse(origin.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    return host;
}

offline::LoadFailure classify(const GError* error) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        return offline::LoadFailure::cancelled;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR || error->domain == G_IO_ERROR || error->domain == G_RESOLVER_ERROR ||
        error->domain == G_TLS_ERROR) {
        return error->domain == G_TLS_ERROR ? offline::LoadFailure::tls : offline::LoadFailure::network;
    }
    // WebKitGTK reports soup transport failures under their own domain names.
    const char* domain = g_quark_to_string(error->domain);
    if (domain && (std::strstr(domain, "soup") || std::strstr(domain, "network") || std::strstr(domain, "tls"))) {
        return offline::LoadFailure::network;
    }
    return offline::LoadFailure::other;
}

// Whether the machine has a GPU the web engine could composite with. Without a DRM render
// node, compositing would run on the CPU through a software GL, which costs the shell about
// a second of start-up and a third of its memory and gives the page nothing.
bool has_gpu() {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (!dir) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dir)) {
        if (g_str_has_prefix(name, "renderD")) found = true;
    }
    g_dir_close(dir);
    return found;
}

bool is_local(const std::string& uri) { return uri.starts_with(std::string(config::local_scheme) + ":"); }

// Engine features that are off by default though the engine has them and an installed
// application expects them: `navigator.storage` with its estimate. An engine that lacks one
// leaves it out.
constexpr const char* turned_on_features[] = {"StorageAPI", "StorageAPIEstimate"};

void turn_on_features(WebKitSettings* settings) {
    for (const char* wanted : turned_on_features) set_engine_feature(settings, wanted, true);
}

WebKitPermissionState engine_state(permissions::State state) {
    switch (state) {
    case permissions::State::granted: return WEBKIT_PERMISSION_STATE_GRANTED;
    case permissions::State::denied: return WEBKIT_PERMISSION_STATE_DENIED;
    case permissions::State::prompt: return WEBKIT_PERMISSION_STATE_PROMPT;
    }
    return WEBKIT_PERMISSION_STATE_DENIED;
}

}  // namespace

WebEngine::WebEngine(const desktop::MainWindowSetup& setup)
    : pages_(setup.pages), scope_(setup.app_origin, config::local_origin, setup.trusted_origins) {
    const auto& id = setup.bundle_identifier;
    const std::string data_dir = user_data_directory(id);
    const std::string cache_dir = user_cache_directory(id);
    // With the web inspector's server named in the environment, WebKitGTK 2.54 connects to
    // it while GLib initializes the engine's first class, under GLib's lock of class
    // initialization. Finding a proxy for that connection makes GIO's proxy resolver, which
    // waits for the session bus; when a thread of dconf's is opening the bus at that moment,
    // it waits for the same lock, and the shell hangs before it shows a window. Made here,
    // outside any class initialization, the resolver is there when the engine asks for it.
    if (g_getenv("WEBKIT_INSPECTOR_HTTP_SERVER") || g_getenv("WEBKIT_INSPECTOR_SERVER")) g_proxy_resolver_get_default();
    data_manager_ = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    context_ =
        GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data_manager_.get()));

    // WebKitGTK keeps cookies in memory unless told where to store them; the remote
    // application's login must survive a restart.
    g_mkdir_with_parents(data_dir.c_str(), 0700);
    const std::string cookie_file = data_dir + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context_.get()),
                                                 cookie_file.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    // The bridge lives in a web-process extension of the shell's own, loaded into every web
    // process of this context.
    const std::string extension_dir = web_extension_directory();
    if (!extension_dir.empty()) webkit_web_context_set_web_extensions_directory(context_.get(), extension_dir.c_str());

    webkit_web_context_register_uri_scheme(context_.get(), std::string(config::local_scheme).c_str(),
                                           &WebEngine::serve_local_page, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(config::local_scheme).c_str());
    webkit_security_manager_register_uri_scheme_as_local(security, std::string(config::local_scheme).c_str());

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
    const auto languages = spelling::spell_checking_languages(g_getenv("LANGUAGE") ? g_getenv("LANGUAGE") : "",
                                                              g_getenv("LANG") ? g_getenv("LANG") : "");
    std::vector<const char*> language_names;
    language_names.reserve(languages.size() + 1);
    for (const auto& language : languages) language_names.push_back(language.c_str());
    language_names.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context_.get(), language_names.data());

    content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_in_world(
        content_manager_.get(), bridge::bridge_mark_handler, bridge::bridge_mark_world);
    plain_content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    settings_ = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings_.get(), setup.window.devtools ? TRUE : FALSE);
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
    sound_allowed_ = GObjectPtr<WebKitWebsitePolicies>::adopt(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    if (!has_gpu()) {
        webkit_settings_set_hardware_acceleration_policy(settings_.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    signals_.emplace_back(g_network_monitor_get_default(), "network-changed", &WebEngine::on_network_changed, this);
}

WebEngine::~WebEngine() { signals_.clear(); }

WebKitUserContentManager* WebEngine::content_manager_for(std::string_view label) const {
    return window::gets_bridge(label) ? content_manager_.get() : plain_content_manager_.get();
}

WebKitWebView* WebEngine::create_web_view(std::string_view label) {
    return answer_queries_of(
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                     content_manager_for(label), "settings", settings_.get(), nullptr)));
}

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

gboolean WebEngine::on_query_permission_state(WebKitWebView* view, WebKitPermissionStateQuery* query, gpointer opaque) {
    auto* self = static_cast<WebEngine*>(opaque);
    if (!self->on_permission_query) return FALSE;
    const GCharPtr origin(webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)));
    const char* name = webkit_permission_state_query_get_name(query);
    const permissions::StateQuery asked{name ? name : "", origin ? origin.get() : "", view == self->view_};
    webkit_permission_state_query_finish(query, engine_state(self->on_permission_query(asked)));
    return TRUE;
}

WebKitWebsitePolicies* WebEngine::policies_for(const std::string& uri) const {
    return permissions::plays_sound_unprompted(scope_, uri) ? sound_allowed_.get() : nullptr;
}

void WebEngine::load_remote(WebKitWebView* view, const std::string& url) {
    view_ = view;
    signals_.emplace_back(view, "load-failed", &WebEngine::on_load_failed, this);
    signals_.emplace_back(view, "load-failed-with-tls-errors", &WebEngine::on_tls_failed, this);
    signals_.emplace_back(view, "load-changed", &WebEngine::on_load_changed, this);
    signals_.emplace_back(view, "web-process-terminated", &WebEngine::on_web_process_terminated, this);
    webkit_web_view_load_uri(view, url.c_str());
}

void WebEngine::serve_local_page(WebKitURISchemeRequest* request, gpointer opaque) {
    auto* self = static_cast<WebEngine*>(opaque);
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    const std::string_view origin = config::local_origin;
    std::string_view path = uri.starts_with(origin) ? uri.substr(origin.size()) : std::string_view{};
    auto page = self->pages_.page_for_path(path);
    if (!page) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto* bytes = new std::string(std::move(page->bytes));
    GBytes* body = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
    GObjectPtr<GInputStream> stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body));
    const auto length = static_cast<gint64>(g_bytes_get_size(body));
    g_bytes_unref(body);
    webkit_uri_scheme_request_finish(request, stream.get(), length, std::string(page->media_type).c_str());
}

gboolean WebEngine::on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
    auto* engine = static_cast<WebEngine*>(self);
    const std::string failed = uri ? uri : "";
    if (is_local(failed)) return FALSE;
    const auto failure = classify(error);
    if (!engine->scope_.is_application(failed)) {
        // Another site is not the shell's to keep trying: the engine shows its error page
        // and the bar keeps the way back to the application.
        if (failure != offline::LoadFailure::cancelled && engine->on_foreign_load_failed) {
            engine->on_foreign_load_failed(failed);
        }
        return FALSE;
    }
    engine->handle_failure(view, failed, failure);
    return TRUE;  // the placeholder takes the engine's error page's place
}

gboolean WebEngine::on_tls_failed(WebKitWebView* view, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                  gpointer self) {
    auto* engine = static_cast<WebEngine*>(self);
    // Another site's bad certificate ends in the engine's load failure, reported as such.
    if (!engine->scope_.is_application(uri ? uri : "")) return FALSE;
    engine->handle_failure(view, uri ? uri : "", offline::LoadFailure::tls);
    return TRUE;
}

void WebEngine::handle_failure(WebKitWebView* view, const std::string& uri, offline::LoadFailure failure) {
    const auto decision = retry_.load_failed(uri, failure);
    // A failed load leaves the last committed page on screen; while that is the
    // placeholder already, there is nothing to replace.
    if (decision.show_placeholder && !showing_placeholder_) {
        webkit_web_view_load_uri(view, (std::string(config::local_origin) + "/").c_str());
    }
    if (decision.retry_after) schedule_retry(*decision.retry_after);
}

void WebEngine::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer opaque) {
    auto* self = static_cast<WebEngine*>(opaque);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    self->showing_placeholder_ = uri && is_local(uri);
    if (!self->showing_placeholder_) self->retry_.remote_page_committed();
    if (self->on_page_committed) self->on_page_committed(view);
}

void WebEngine::on_network_changed(GNetworkMonitor*, gboolean available, gpointer opaque) {
    auto* self = static_cast<WebEngine*>(opaque);
    if (available && self->retry_.network_available()) self->retry_now();
}

// Without its web process the view stays blank and dead. The page is loaded again in a new
// one, and the user is told why it started over; a page that takes its process down on every
// load is loaded at most once every few seconds, so the shell does not spin.
void WebEngine::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer opaque) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // the shell's own exit
    const auto cause = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? text::Key::web_process_exceeded_memory
                                                                          : text::Key::web_process_crashed;
    const std::string line = text::filled(text::Key::web_process_restarting, {text::text(cause)});
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    static_cast<WebEngine*>(opaque)->schedule_crash_reload();
}

void WebEngine::schedule_crash_reload() {
    if (crash_reload_source_) return;
    constexpr gint64 min_interval_us = 5 * G_USEC_PER_SEC;
    const gint64 since = g_get_monotonic_time() - last_crash_reload_us_;
    const gint64 wait_us = last_crash_reload_us_ == 0 ? 0 : std::max<gint64>(0, min_interval_us - since);
    crash_reload_source_.reset(g_timeout_add(
        static_cast<guint>(wait_us / 1000),
        [](gpointer opaque) -> gboolean {
            auto* self = static_cast<WebEngine*>(opaque);
            self->crash_reload_source_.ended();
            self->last_crash_reload_us_ = g_get_monotonic_time();
            if (self->view_) webkit_web_view_reload(self->view_);
            return G_SOURCE_REMOVE;
        },
        this));
}

void WebEngine::schedule_retry(offline::OfflineRetry::Delay delay) {
    retry_source_.reset(g_timeout_add(
        static_cast<guint>(delay.count()),
        [](gpointer opaque) -> gboolean {
            auto* self = static_cast<WebEngine*>(opaque);
            self->retry_source_.ended();
            self->retry_now();
            return G_SOURCE_REMOVE;
        },
        this));
}

void WebEngine::retry_now() {
    retry_source_.reset();
    if (view_ && retry_.pending_url()) webkit_web_view_load_uri(view_, retry_.pending_url()->c_str());
}

}  // namespace dorvatak::gtk
