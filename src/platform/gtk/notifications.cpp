/*
 * Notifications of the application and of the page are both shown through libnotify, with one
 * Shown for each in shown_, keyed by id. show and on_web_notification lead to display, which
 * creates or updates the entry; every end leads to forget, which moves it to retired_ until the
 * next notification. The address of a Shown is the user data of its callbacks, so it lives on the
 * heap and stays put when moved between the containers. present_as sets the identity and label
 * that display reads, so it affects only what is shown afterwards.
 */
#include "platform/gtk/notifications.hpp"

#include "text/failure_texts.hpp"

#include <algorithm>

namespace dorvatak::gtk {

namespace {

// The action that notification servers run on a click on the notification itself.
constexpr const char* default_action = "default";

// An origin as WebKit writes it, so that two spellings of one origin compare equal.
std::string canonical_origin(const char* uri) {
    // Only scheme, host and port remain of the address. An opaque origin has no text form and
    // gives an empty string.
    const std::unique_ptr<WebKitSecurityOrigin, decltype(&webkit_security_origin_unref)> origin(
        webkit_security_origin_new_for_uri(uri), &webkit_security_origin_unref);
    if (!origin) return {};
    const GCharPtr text(webkit_security_origin_to_string(origin.get()));
    return text ? text.get() : "";
}

}  // namespace

// Members are destroyed in reverse order, so both connections end before the objects they are
// attached to are released. `web` is null for a notification of the application itself.
struct DesktopNotifications::Shown {
    DesktopNotifications* owner;
    std::int64_t id;
    desktop::NotificationContent content;
    std::string tag;  // a page notification's tag: a new one with the same tag replaces it
    GObjectPtr<NotifyNotification> notification;
    GObjectPtr<WebKitNotification> web;
    std::optional<SignalConnection> closed;
    std::optional<SignalConnection> web_closed;
};

Result<std::unique_ptr<DesktopNotifications>> DesktopNotifications::start(std::string app_name) {
    // libnotify only remembers the name here; the server is reached when a notification is
    // shown, so a desktop without one fails the notification, not the start.
    if (!notify_init(app_name.c_str())) {
        return Result<std::unique_ptr<DesktopNotifications>>::failure(
            std::string(text::failure_text(text::Failure::notification_service_unavailable)));
    }
    return std::unique_ptr<DesktopNotifications>(new DesktopNotifications(std::move(app_name)));
}

// The callback looks up on_server_changed when it runs, so that may be assigned after the object
// is made.
DesktopNotifications::DesktopNotifications(std::string app_name)
    : app_name_(std::move(app_name)), server_watch_([this] {
          if (on_server_changed) on_server_changed();
      }) {}

// The view is disconnected first, so that no new notification can arrive; then the notifications
// are released while libnotify is still initialised.
DesktopNotifications::~DesktopNotifications() {
    signals_.clear();
    shown_.clear();
    retired_.clear();
    notify_uninit();
}

DesktopNotifications::Shown* DesktopNotifications::display(const desktop::NotificationContent& content, std::int64_t id,
                                                           WebKitNotification* web) {
    // Without an icon of the page's own, the application's: the icon theme knows it by the
    // bundle identifier, as does the desktop entry that the hint names.
    const char* icon = content.icon.empty() ? application_id_.c_str() : content.icon.c_str();
    // A new id yields an empty slot, and that is how the first showing is told from an update.
    auto& slot = shown_[id];
    if (slot) {
        // Updating keeps the libnotify object, so the server replaces what is on screen and does
        // not show a second one. The old actions are cleared because all of them are added again
        // below.
        notify_notification_update(slot->notification.get(), content.title.c_str(), content.body.c_str(), icon);
        notify_notification_clear_actions(slot->notification.get());
        // The slot may pass to another page notification; were the old one still connected, its
        // closing would take down the new one.
        slot->web_closed.reset();
    } else {
        slot = std::make_unique<Shown>();
        slot->owner = this;
        slot->id = id;
        slot->notification = GObjectPtr<NotifyNotification>::adopt(
            notify_notification_new(content.title.c_str(), content.body.c_str(), icon));
        notify_notification_set_app_name(slot->notification.get(), app_name_.c_str());
        // Name, hint and closed handler belong to the libnotify object, which updates keep, so
        // they are set only once. The hint takes over the floating variant.
        notify_notification_set_hint(slot->notification.get(), "desktop-entry",
                                     g_variant_new_string(application_id_.c_str()));
        slot->closed.emplace(slot->notification.get(), "closed", &DesktopNotifications::on_closed, slot.get());
    }
    // No free function is given, because shown_ or retired_ owns the Shown that the action points
    // to.
    notify_notification_add_action(slot->notification.get(), default_action, open_label_.c_str(),
                                   &DesktopNotifications::on_default_action, slot.get(), nullptr);
    for (const auto& button : content.buttons) {
        notify_notification_add_action(slot->notification.get(), button.id.c_str(), button.title.c_str(),
                                       &DesktopNotifications::on_button, slot.get(), nullptr);
    }
    slot->content = content;
    slot->web = GObjectPtr<WebKitNotification>::retain(web);
    // An untagged notification stores an empty tag, which on_web_notification does not search for,
    // so two untagged ones do not replace each other.
    slot->tag = web && webkit_notification_get_tag(web) ? webkit_notification_get_tag(web) : "";
    if (web) {
        slot->web_closed.emplace(web, "closed", &DesktopNotifications::on_web_notification_closed, slot.get());
    }

    GErrorPtr error;
    const bool shown = notify_notification_show(slot->notification.get(), out(error));
    // forget erases the map entry, so `slot` must not be used after it. A failed update drops the
    // earlier entry as well.
    if (!shown) {
        forget(id);
        return nullptr;
    }
    if (on_shown) on_shown();
    return slot.get();
}

bool DesktopNotifications::show(const desktop::NotificationContent& content, std::int64_t id) {
    retired_.clear();
    return display(content, id, nullptr) != nullptr;
}

// An unknown id is ignored. forget disconnects the closed handler, so the server's later signal
// for this notification does not reach on_closed.
void DesktopNotifications::close(std::int64_t id) {
    const auto it = shown_.find(id);
    if (it == shown_.end()) return;
    notify_notification_close(it->second->notification.get(), nullptr);
    forget(id);
}

std::vector<desktop::ShownNotification> DesktopNotifications::active() const {
    std::vector<desktop::ShownNotification> list;
    for (const auto& [id, shown] : shown_) list.push_back({id, shown->content});
    return list;
}

// A second call for the same id finds nothing and does nothing. `shown` pointers held by a running
// handler stay valid, because the entry is moved, not destroyed.
void DesktopNotifications::forget(std::int64_t id) {
    const auto it = shown_.find(id);
    if (it == shown_.end()) return;
    // Called from the notification's own signal handlers too: the object is kept until the
    // next notification, when no handler of it can still be running.
    it->second->closed.reset();
    it->second->web_closed.reset();
    retired_.push_back(std::move(it->second));
    shown_.erase(it);
}

void DesktopNotifications::on_default_action(NotifyNotification*, char*, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    // The owner is read before the call into WebKit, so that nothing is read from `shown` after
    // it.
    DesktopNotifications* owner = shown->owner;
    if (shown->web) webkit_notification_clicked(shown->web.get());
    if (owner->on_clicked) owner->on_clicked();
}

void DesktopNotifications::on_button(NotifyNotification*, char* action, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    if (shown->owner->on_action && action) shown->owner->on_action(shown->id, action);
}

void DesktopNotifications::on_closed(NotifyNotification*, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    // The reference is taken out first and forget disconnects web_closed, so closing the page's
    // notification below does not lead back into close.
    GObjectPtr<WebKitNotification> web = std::move(shown->web);
    shown->owner->forget(shown->id);
    // The page hears that its notification went away (its close event).
    if (web) webkit_notification_close(web.get());
}

// With the tag "mail" already shown under id 7, another "mail" is displayed under 7 and replaces
// it; without a match on_id_wanted supplies the id. FALSE leaves the notification to WebKit, which
// happens only when no id can be had.
gboolean DesktopNotifications::on_web_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
    auto* self = static_cast<DesktopNotifications*>(data);
    self->retired_.clear();
    const char* tag = webkit_notification_get_tag(notification);
    std::optional<std::int64_t> same_tag;
    if (tag && *tag) {
        const auto same = std::find_if(self->shown_.begin(), self->shown_.end(),
                                       [&](const auto& entry) { return entry.second->tag == tag; });
        if (same != self->shown_.end()) same_tag = same->first;
    }
    if (!same_tag && !self->on_id_wanted) return FALSE;
    const std::int64_t id = same_tag ? *same_tag : self->on_id_wanted();
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    // The empty icon makes display use the application's own, and page notifications get no
    // buttons beyond the default action.
    self->display({title ? title : "", body ? body : "", "", {}}, id, notification);
    return TRUE;
}

void DesktopNotifications::on_web_notification_closed(WebKitNotification*, gpointer data) {
    auto* shown = static_cast<Shown*>(data);
    shown->owner->close(shown->id);
}

void DesktopNotifications::present_as(std::string application_id, std::string open_label) {
    application_id_ = std::move(application_id);
    open_label_ = std::move(open_label);
}

// WebKit asks for the initial permissions when a web process is about to start, so this has to run
// before the page's process does for the list to count there.
void DesktopNotifications::serve_web_notifications(WebKitWebContext* context, WebKitWebView* view,
                                                   const std::vector<std::string>& origins) {
    origins_.clear();
    for (const auto& origin : origins) origins_.push_back(canonical_origin(origin.c_str()));
    signals_.emplace_back(context, "initialize-notification-permissions",
                          &DesktopNotifications::on_initialize_permissions, this);
    signals_.emplace_back(view, "show-notification", &DesktopNotifications::on_web_notification, this);
    signals_.emplace_back(view, "permission-request", &DesktopNotifications::on_permission_request, this);
}

void DesktopNotifications::on_initialize_permissions(WebKitWebContext* context, gpointer data) {
    auto* self = static_cast<DesktopNotifications*>(data);
    // The list owns its origins until the engine has copied what it needs.
    struct OriginListDeleter {
        void operator()(GList* list) const {
            g_list_free_full(list,
                             [](gpointer o) { webkit_security_origin_unref(static_cast<WebKitSecurityOrigin*>(o)); });
        }
    };
    // An empty list is a null GList, which GLib takes as valid.
    std::unique_ptr<GList, OriginListDeleter> allowed;
    for (const auto& origin : self->origins_) {
        if (WebKitSecurityOrigin* o = webkit_security_origin_new_for_uri(origin.c_str())) {
            // Prepending returns a new head that includes the old one; release gives up the old
            // head first, or reset would free nodes still in use.
            allowed.reset(g_list_prepend(allowed.release(), o));
        }
    }
    // No origin is listed as denied; one that is not on the list can still ask through
    // on_permission_request.
    webkit_web_context_initialize_notification_permissions(context, allowed.get(), nullptr);
}

gboolean DesktopNotifications::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                                     gpointer data) {
    // Requests of other kinds, such as for the camera, are left to other handlers or WebKit's
    // default.
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
    auto* self = static_cast<DesktopNotifications*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    // Without an address or a callback to ask, the answer is no. The origin is passed in the same
    // spelling as origins_ holds, so the two can be compared as text.
    if (uri && self->on_permission_asked && self->on_permission_asked(canonical_origin(uri))) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

}  // namespace dorvatak::gtk
