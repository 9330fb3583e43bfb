#include "platform/gtk/downloads.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "downloads/download_name.hpp"
#include "platform/gtk/desktop_facts.hpp"
#include "platform/gtk/desktop_launcher.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/navigation_controller.hpp"
#include "text/texts.hpp"
#include "window/main_window.hpp"

namespace dorvatak::gtk {

namespace {

std::string downloads_folder() {
    if (auto folder = user_directory_path(desktop::UserDirectory::downloads)) return *folder;
    // The folder the XDG user directories name by default when the user has none set.
    return std::string(g_get_home_dir()) + "/Downloads";
}

// Whether a name in the folder is taken by anything at all: a symbolic link counts as itself,
// dangling or not, since the move into place would not replace it. A name that cannot be
// looked at counts as taken too.
bool taken(const std::string& path) {
    GStatBuf status;
    return g_lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

// Moves the finished file to its name without ever replacing a file that took that name in
// the meantime.
std::optional<std::string> move_into_place(const std::string& folder, const std::string& partial,
                                           const std::string& name) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto chosen = downloads::free_name(name, [&](const std::string& n) { return taken((folder + "/").append(n)); });
        if (!chosen) return std::nullopt;
        const std::string target = folder + "/" + *chosen;
        if (renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return chosen;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// How long a navigation's gesture is remembered for the download it may turn into, and how
// many navigations are remembered at most.
constexpr gint64 asked_lifetime_us = 10 * G_USEC_PER_SEC;
constexpr std::size_t asked_kept = 64;

std::string uri_of(WebKitURIRequest* request) {
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

// Whether the engine will make a download of a response: it does so for an attachment.
bool is_attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
    if (!headers) return false;
    char* disposition = nullptr;
    GHashTable* parameters = nullptr;
    if (!soup_message_headers_get_content_disposition(headers, &disposition, &parameters)) return false;
    const GCharPtr owned_disposition(disposition);
    const GHashTablePtr owned_parameters(parameters);
    return disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
}

// The free bytes of the file system that holds `folder`, if it says.
std::optional<std::uint64_t> free_space(const std::string& folder) {
    const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(folder.c_str()));
    GErrorPtr error;
    const auto info = GObjectPtr<GFileInfo>::adopt(
        g_file_query_filesystem_info(file.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE, nullptr, out(error)));
    if (!info || !g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE)) return std::nullopt;
    return g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE);
}

}  // namespace

struct Downloads::Active {
    Downloads* owner;
    std::int64_t id;
    GObjectPtr<WebKitDownload> download;
    std::string folder;
    std::string name;
    std::string partial;  // the path written to
    bool failed = false;
    bool announced = false;
    bool no_room = false;  // refused before any data came: it would not fit
    std::vector<SignalConnection> signals;
};

Downloads::Downloads(WebKitWebContext* context, MainWindow& window, const navigation::AppScope& scope,
                     desktop::Application& app, std::string base_title, std::string desktop_entry)
    : context_(context),
      window_(window),
      app_(app),
      base_title_(std::move(base_title)),
      desktop_entry_(std::move(desktop_entry)),
      gate_(scope) {
    signals_.emplace_back(context_, "download-started", &Downloads::on_started, this);
    signals_.emplace_back(window_.web_view(), "decide-policy", &Downloads::on_decide_policy, this);
    signals_.emplace_back(window_.web_view(), "load-changed", &Downloads::on_load_changed, this);
}

bool Downloads::asked_with_gesture(const std::string& uri) const {
    const gint64 now = g_get_monotonic_time();
    // Newest first: the latest request for an address is the one that became its download.
    for (std::size_t i = asked_.size(); i-- > 0;) {
        const Asked& asked = asked_[i];
        if (now - asked.at > asked_lifetime_us) break;
        if (asked.uri == uri) return asked.gesture;
    }
    return false;
}

gboolean Downloads::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer opaque) {
    auto* self = static_cast<Downloads*>(opaque);
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Only noted: where the navigation goes is the navigation controller's to decide.
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        self->asked_.push_back({uri_of(webkit_navigation_action_get_request(action)),
                                webkit_navigation_action_is_user_gesture(action) != FALSE, g_get_monotonic_time()});
        if (self->asked_.size() > asked_kept) self->asked_.pop_front();
        return FALSE;
    }
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!is_attachment(webkit_response_policy_decision_get_response(response_decision))) return FALSE;
    const std::string uri = uri_of(webkit_response_policy_decision_get_request(response_decision));
    const auto verdict = self->gate_.decide(
        {uri, true, webkit_response_policy_decision_is_main_frame_main_resource(response_decision) != FALSE,
         self->top_document_, self->asked_with_gesture(uri)});
    if (!verdict.allowed) {
        report_refusal(verdict.reason);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // A response the engine never turned into a download stays here; a handful at most.
    if (self->admitted_.size() >= asked_kept) self->admitted_.clear();
    self->admitted_.insert(uri);
    webkit_policy_decision_download(decision);
    return TRUE;
}

void Downloads::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer opaque) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* self = static_cast<Downloads*>(opaque);
    const char* uri = webkit_web_view_get_uri(view);
    self->top_document_ = uri ? uri : "";
    self->gate_.document_changed();
}

Downloads::~Downloads() {
    signals_.clear();
    for (auto& [id, active] : active_) {
        active->signals.clear();
        webkit_download_cancel(active->download.get());
        if (!active->partial.empty()) g_unlink(active->partial.c_str());
    }
    active_.clear();
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer opaque) {
    auto* self = static_cast<Downloads*>(opaque);
    const std::string uri = uri_of(webkit_download_get_request(download));
    if (const auto admitted = self->admitted_.find(uri); admitted != self->admitted_.end()) {
        self->admitted_.erase(admitted);
    } else {
        // Made without a response to judge: a link's download attribute, a blob or data address,
        // or any download of a pop-up.
        const bool main_window = webkit_download_get_web_view(download) == self->window_.web_view();
        const auto verdict = self->gate_.decide(
            {uri, main_window, std::nullopt, self->top_document_, main_window && self->asked_with_gesture(uri)});
        if (!verdict.allowed) {
            report_refusal(verdict.reason);
            webkit_download_cancel(download);
            return;
        }
    }
    auto active = std::make_unique<Active>();
    active->owner = self;
    active->id = self->next_id_++;
    active->download = GObjectPtr<WebKitDownload>::retain(download);
    webkit_download_set_allow_overwrite(download, FALSE);
    Active* raw = active.get();
    raw->signals.emplace_back(download, "decide-destination", &Downloads::on_decide_destination, raw);
    raw->signals.emplace_back(download, "received-data", &Downloads::on_received, raw);
    raw->signals.emplace_back(download, "failed", &Downloads::on_failed, raw);
    raw->signals.emplace_back(download, "finished", &Downloads::on_finished, raw);
    self->active_[raw->id] = std::move(active);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer opaque) {
    auto* active = static_cast<Active*>(opaque);
    Downloads* self = active->owner;
    active->folder = downloads_folder();
    g_mkdir_with_parents(active->folder.c_str(), 0755);
    active->name = downloads::safe_download_name(suggested ? suggested : "");
    const std::string unique = std::to_string(getpid()) + "-" + std::to_string(active->id);
    active->partial = active->folder + "/" + downloads::partial_name(active->name, unique);
    GCharPtr uri(g_filename_to_uri(active->partial.c_str(), nullptr, nullptr));
    webkit_download_set_destination(download, uri.get());

    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
    const auto declared = length ? std::optional<std::uint64_t>(length) : std::nullopt;
    active->announced = true;
    self->app_.emit(window::main_label, downloads::download_event,
                    self->tracker_.started(active->id, active->name, declared));
    self->show_progress();
    // A size that cannot fit ends the download now rather than with a full disk.
    if (!downloads::fits_free_space(declared, free_space(active->folder))) {
        active->no_room = true;
        webkit_download_cancel(download);
    }
    return TRUE;
}

void Downloads::on_received(WebKitDownload* download, guint64, gpointer opaque) {
    auto* active = static_cast<Active*>(opaque);
    Downloads* self = active->owner;
    if (!active->announced) return;
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
    const auto payload = self->tracker_.progressed(active->id, webkit_download_get_received_data_length(download),
                                                   length ? std::optional<std::uint64_t>(length) : std::nullopt);
    if (!payload) return;
    self->app_.emit(window::main_label, downloads::download_event, *payload);
    self->show_progress();
}

void Downloads::on_failed(WebKitDownload*, GError*, gpointer opaque) {
    auto* active = static_cast<Active*>(opaque);
    if (active->failed) return;
    active->failed = true;
    active->owner->fail(*active);
}

void Downloads::on_finished(WebKitDownload*, gpointer opaque) {
    auto* active = static_cast<Active*>(opaque);
    // The engine reports a failure and then the end of the download as well.
    if (active->failed) return active->owner->forget(*active);
    active->owner->complete(*active);
}

void Downloads::complete(Active& active) {
    const auto final_name = move_into_place(active.folder, active.partial, active.name);
    if (!final_name) {
        // What arrived is the user's: it stays under the name it was written to, and the
        // notice says which.
        const std::string kept = GCharPtr(g_path_get_basename(active.partial.c_str())).get();
        const std::string line = text::filled(text::Key::download_not_moved, {active.name, kept});
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        active.partial.clear();
        app_.emit(window::main_label, downloads::download_event, tracker_.finished(active.id, kept));
        notify(tracker_.kept_notice(active.name, kept));
        return forget(active);
    }
    app_.emit(window::main_label, downloads::download_event, tracker_.finished(active.id, *final_name));
    notify(tracker_.finished_notice(*final_name));
    forget(active);
}

void Downloads::fail(Active& active) {
    // Nothing half-written stays behind, neither under our temporary name nor the engine's.
    if (!active.partial.empty()) {
        g_unlink(active.partial.c_str());
        g_unlink((active.partial + ".wkdownload").c_str());
    }
    if (!active.announced) return;
    app_.emit(window::main_label, downloads::download_event, tracker_.failed(active.id));
    notify(active.no_room ? tracker_.no_room_notice(active.name) : tracker_.failed_notice(active.name));
}

void Downloads::forget(Active& active) {
    const std::int64_t id = active.id;
    // Signal handlers of this download may still be on the stack: it goes once they are done.
    auto node = active_.extract(id);
    if (node.empty()) return;
    invoke_on_main_loop([kept = std::shared_ptr<Active>(std::move(node.mapped()))] {});
    show_progress();
}

void Downloads::notify(const downloads::DownloadNotice& notice) {
    const std::string icon(desktop_entry_);
    GObjectPtr<NotifyNotification> notification = GObjectPtr<NotifyNotification>::adopt(
        notify_notification_new(notice.title.c_str(), notice.body.c_str(), icon.c_str()));
    notify_notification_set_hint(notification.get(), "desktop-entry", g_variant_new_string(desktop_entry_.c_str()));
    struct Click {
        std::weak_ptr<const bool> alive;
        std::string folder;
        GtkWindow* window;
    };
    GCharPtr folder_uri(g_filename_to_uri(downloads_folder().c_str(), nullptr, nullptr));
    const std::string open_folder_label(text::text(text::Key::download_open_folder));
    notify_notification_add_action(
        notification.get(), "default", open_folder_label.c_str(),
        [](NotifyNotification*, char*, gpointer opaque) {
            auto* click = static_cast<Click*>(opaque);
            if (click->alive.expired()) return;
            open_with_desktop(click->folder, click->window);
        },
        new Click{alive_.watcher(), folder_uri ? folder_uri.get() : "", window_.gtk_window()},
        [](gpointer opaque) { delete static_cast<Click*>(opaque); });
    GErrorPtr error;
    notify_notification_show(notification.get(), out(error));
    // A few are kept so that their clicks still arrive; older ones are long gone from view.
    constexpr std::size_t kept = 16;
    notices_.push_back(std::move(notification));
    if (notices_.size() > kept) notices_.erase(notices_.begin());
}

void Downloads::show_progress() {
    window_.set_title(tracker_.window_title(base_title_));
    // Docks that follow the Unity launcher API (Plank, Dash to Dock, KDE's task manager)
    // show the progress on the application's icon.
    GErrorPtr error;
    GObjectPtr<GDBusConnection> bus =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out(error)));
    if (!bus) return;
    const auto share = tracker_.overall_progress();
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "progress", g_variant_new_double(share.value_or(0)));
    g_variant_builder_add(&properties, "{sv}", "progress-visible", g_variant_new_boolean(share.has_value()));
    const std::string app_uri = "application://" + desktop_entry_ + ".desktop";
    g_dbus_connection_emit_signal(bus.get(), nullptr, "/com/dorvatak/app/launcher", "com.canonical.Unity.LauncherEntry",
                                  "Update", g_variant_new("(sa{sv})", app_uri.c_str(), &properties), nullptr);
}

}  // namespace dorvatak::gtk
