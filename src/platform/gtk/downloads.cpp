/*
 * Connects the engine's policy, load and download signals to the core's event handler and carries
 * the answers back. An accepted download gets an id and a record in active_; the record's own
 * signals then report destination, data, failure and end under that id, and it leaves the map once
 * its end is reported. In the other direction the core calls the file, title and notification
 * methods. The signal callbacks are static and reach their object through the opaque pointer, so a
 * connection must go before what it points to.
 */
#include "platform/gtk/downloads.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/gtk/desktop_facts.hpp"
#include "platform/gtk/desktop_launcher.hpp"
#include "platform/gtk/main_window.hpp"

namespace dorvatak::gtk {

namespace {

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
    // Both values were allocated by the call and are owned from here on. Only the type counts, in
    // any letter case: "Attachment; filename=a.pdf" gives true, "inline; filename=a.pdf" gives
    // false.
    const GCharPtr owned_disposition(disposition);
    const GHashTablePtr owned_parameters(parameters);
    return disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
}

// The size the server announced; the engine says 0 when it announced none.
std::optional<std::uint64_t> declared_length(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
    return length ? std::optional<std::uint64_t>(length) : std::nullopt;
}

}  // namespace

// The opaque pointer of one download's callbacks. Members are destroyed in reverse order, so
// signals disconnects its handlers while download still holds its reference.
struct Downloads::Active {
    Downloads* owner;
    std::int64_t id;
    GObjectPtr<WebKitDownload> download;
    std::vector<SignalConnection> signals;
};

Downloads::Downloads(WebKitWebContext* context, MainWindow& window, desktop::Application& app,
                     desktop::DownloadEvents& events, std::string desktop_entry)
    : window_(window), desktop_entry_(std::move(desktop_entry)), handler_(events) {
    // The core gets its desk before any signal is connected, so no event from here can reach it
    // earlier.
    handler_.desk_opened(app, *this);
    signals_.emplace_back(context, "download-started", &Downloads::on_started, this);
    signals_.emplace_back(window_.web_view(), "decide-policy", &Downloads::on_decide_policy, this);
    signals_.emplace_back(window_.web_view(), "load-changed", &Downloads::on_load_changed, this);
}

Downloads::~Downloads() {
    // Order matters: first no new download can be announced, then each record's handlers are
    // disconnected before its cancel. Otherwise the end that a cancel brings about could reach
    // on_finished, which takes entries out of active_ while this loop walks it.
    signals_.clear();
    for (auto& [id, active] : active_) {
        active->signals.clear();
        webkit_download_cancel(active->download.get());
    }
    active_.clear();
    handler_.desk_closing();
}

gboolean Downloads::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer opaque) {
    auto* self = static_cast<Downloads*>(opaque);
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // Only reported: where the navigation goes is the navigation controller's to carry out.
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        self->handler_.navigation_asked(uri_of(webkit_navigation_action_get_request(action)),
                                        webkit_navigation_action_is_user_gesture(action) != FALSE);
        return FALSE;
    }
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const auto verdict = self->handler_.response_arrived(
        uri_of(webkit_response_policy_decision_get_request(response_decision)),
        is_attachment(webkit_response_policy_decision_get_response(response_decision)),
        webkit_response_policy_decision_is_main_frame_main_resource(response_decision) != FALSE);
    // TRUE ends the signal's emission, so a decision that was ignored or turned into a download is
    // not decided again by a later handler. FALSE passes it on to them.
    switch (verdict) {
    case desktop::ResponseVerdict::not_a_download: return FALSE;
    case desktop::ResponseVerdict::refuse: webkit_policy_decision_ignore(decision); return TRUE;
    case desktop::ResponseVerdict::download: webkit_policy_decision_download(decision); return TRUE;
    }
    return FALSE;
}

void Downloads::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer opaque) {
    // Until the commit a redirect can still change the address; from then on it is that of the
    // document in the view.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    static_cast<Downloads*>(opaque)->handler_.document_committed(uri ? uri : "");
}

void Downloads::on_started(WebKitWebContext*, WebKitDownload* download, gpointer opaque) {
    auto* self = static_cast<Downloads*>(opaque);
    // The signal comes from the context, so downloads of other views arrive here too; the second
    // argument tells the core whether this one is the main window's. Without an id the download is
    // cancelled and gets no record.
    const auto id = self->handler_.started(uri_of(webkit_download_get_request(download)),
                                           webkit_download_get_web_view(download) == self->window_.web_view());
    if (!id) {
        webkit_download_cancel(download);
        return;
    }
    auto active = std::make_unique<Active>();
    active->owner = self;
    active->id = *id;
    active->download = GObjectPtr<WebKitDownload>::retain(download);
    // A file that already exists at the destination makes the download fail instead of being
    // replaced.
    webkit_download_set_allow_overwrite(download, FALSE);
    // The handlers keep this plain pointer. It survives the move into the map, because the
    // unique_ptr moves and the record stays where it is.
    Active* raw = active.get();
    raw->signals.emplace_back(download, "decide-destination", &Downloads::on_decide_destination, raw);
    raw->signals.emplace_back(download, "received-data", &Downloads::on_received, raw);
    raw->signals.emplace_back(download, "failed", &Downloads::on_failed, raw);
    raw->signals.emplace_back(download, "finished", &Downloads::on_finished, raw);
    self->active_[raw->id] = std::move(active);
}

gboolean Downloads::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer opaque) {
    auto* active = static_cast<Active*>(opaque);
    const auto destination =
        active->owner->handler_.destination_asked(active->id, suggested ? suggested : "", declared_length(download));
    if (!destination.path.empty()) {
        GCharPtr uri(g_filename_to_uri(destination.path.c_str(), nullptr, nullptr));
        webkit_download_set_destination(download, uri.get());
    }
    if (destination.cancel) webkit_download_cancel(download);
    return TRUE;
}

void Downloads::on_received(WebKitDownload* download, guint64, gpointer opaque) {
    auto* active = static_cast<Active*>(opaque);
    // The signal's own number is only the latest chunk, so the running total is reported instead:
    // after chunks of 1000 and 500 bytes the core is told 1500.
    active->owner->handler_.received(active->id, webkit_download_get_received_data_length(download),
                                     declared_length(download));
}

void Downloads::on_failed(WebKitDownload*, GError*, gpointer opaque) {
    auto* active = static_cast<Active*>(opaque);
    // The record stays, because the engine emits "finished" after "failed" as well and on_finished
    // releases it. The core thus hears both for the same id.
    active->owner->handler_.failed(active->id);
}

void Downloads::on_finished(WebKitDownload*, gpointer opaque) {
    auto* active = static_cast<Active*>(opaque);
    Downloads* self = active->owner;
    const std::int64_t id = active->id;
    self->handler_.finished(id);
    self->release(id);
}

std::string Downloads::process_tag() { return std::to_string(getpid()); }

void Downloads::release(std::int64_t id) {
    // Signal handlers of this download may still be on the stack: it goes once they are done.
    auto node = active_.extract(id);
    if (node.empty()) return;
    // std::function needs a copyable callable, which a captured unique_ptr would rule out, hence
    // the shared_ptr. The empty task only carries the record, whose handlers are disconnected when
    // the task is destroyed.
    invoke_on_main_loop([kept = std::shared_ptr<Active>(std::move(node.mapped()))] {});
}

std::optional<std::string> Downloads::downloads_directory() {
    return user_directory_path(desktop::UserDirectory::downloads);
}

std::string Downloads::home_directory() { return g_get_home_dir(); }

void Downloads::make_directory(const std::string& path) { g_mkdir_with_parents(path.c_str(), 0755); }

bool Downloads::taken(const std::string& path) {
    GStatBuf status;
    // lstat does not follow links, so a dangling symlink counts as taken. So does any error but
    // ENOENT: a name is free only when it is known to be missing.
    return g_lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

desktop::MoveOutcome Downloads::move_without_replacing(const std::string& from, const std::string& to) {
    // The kernel checks and renames in one step, so a file that appears after a taken() check is
    // not overwritten. A move across file systems (EXDEV) gives failed.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return desktop::MoveOutcome::moved;
    }
    return errno == EEXIST ? desktop::MoveOutcome::target_exists : desktop::MoveOutcome::failed;
}

void Downloads::remove_unfinished(const std::string& path) {
    g_unlink(path.c_str());
    // The engine writes its own working file beside the destination while data arrive.
    g_unlink((path + ".wkdownload").c_str());
}

std::optional<std::uint64_t> Downloads::free_space(const std::string& folder) {
    const auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(folder.c_str()));
    GErrorPtr error;
    const auto info = GObjectPtr<GFileInfo>::adopt(
        g_file_query_filesystem_info(file.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE, nullptr, out(error)));
    // A missing attribute would read as 0 and look like a full disk, so it becomes nullopt.
    if (!info || !g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE)) return std::nullopt;
    return g_file_info_get_attribute_uint64(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE);
}

void Downloads::notify(const desktop::DownloadNotification& notice) {
    const std::string icon(desktop_entry_);
    GObjectPtr<NotifyNotification> notification = GObjectPtr<NotifyNotification>::adopt(
        notify_notification_new(notice.title.c_str(), notice.body.c_str(), icon.c_str()));
    notify_notification_set_hint(notification.get(), "desktop-entry", g_variant_new_string(desktop_entry_.c_str()));
    // Belongs to the notification's action, whose free function below deletes it. A click may come
    // after this object has ended, so alive is tested before window is used.
    struct Click {
        std::weak_ptr<const bool> alive;
        std::string folder;
        GtkWindow* window;
    };
    GCharPtr folder_uri(g_filename_to_uri(notice.folder.c_str(), nullptr, nullptr));
    notify_notification_add_action(
        notification.get(), "default", notice.action_label.c_str(),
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

void Downloads::show_progress(const std::string& title, std::optional<double> share) {
    window_.set_title(title);
    // Docks that follow the Unity launcher API (Plank, Dash to Dock, KDE's task manager)
    // show the progress on the application's icon.
    GErrorPtr error;
    GObjectPtr<GDBusConnection> bus =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out(error)));
    if (!bus) return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    // Without a share the value is 0 and progress-visible is false, which hides the bar; a share
    // of 0.25 sends 0.25 and true.
    g_variant_builder_add(&properties, "{sv}", "progress", g_variant_new_double(share.value_or(0)));
    g_variant_builder_add(&properties, "{sv}", "progress-visible", g_variant_new_boolean(share.has_value()));
    const std::string app_uri = "application://" + desktop_entry_ + ".desktop";
    g_dbus_connection_emit_signal(bus.get(), nullptr, "/com/dorvatak/app/launcher", "com.canonical.Unity.LauncherEntry",
                                  "Update", g_variant_new("(sa{sv})", app_uri.c_str(), &properties), nullptr);
}

}  // namespace dorvatak::gtk
