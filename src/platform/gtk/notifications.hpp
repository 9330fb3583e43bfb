#pragma once

#include <libnotify/notify.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/notifications.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/notification_server_watch.hpp"
#include "result.hpp"

namespace dorvatak::gtk {

// Desktop notifications over org.freedesktop.Notifications, through libnotify. The page's
// own Notification API (WebKit's) is shown through the same service: a click on either
// kind calls `on_clicked`, and a click on a page's notification also reaches the page as
// that notification's click event. A button pressed calls `on_action`.
class DesktopNotifications final : public desktop::Notifications {
public:
    // Registers the application with libnotify under `app_name`.
    static Result<std::unique_ptr<DesktopNotifications>> start(std::string app_name);
    ~DesktopNotifications() override;
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    bool show(const desktop::NotificationContent& content, std::int64_t id) override;
    void close(std::int64_t id) override;
    std::vector<desktop::ShownNotification> active() const override;

    // What a click on a notification does besides telling the page; set by the loop's owner.
    std::function<void()> on_clicked;
    // Called after a notification went up on the desktop.
    std::function<void()> on_shown;
    // A button of the notification `id` was pressed: its id.
    std::function<void(std::int64_t id, const std::string& button)> on_action;
    // The id a page's own notification goes up under, from the loop's owner.
    std::function<std::int64_t()> on_id_wanted;
    // The server went, came or was replaced by another (see `server`).
    std::function<void()> on_server_changed;

    // The notification server on the session bus now, as it describes itself.
    const std::optional<desktop::NotificationServer>& server() const { return server_watch_.server(); }
    // Whether the page of this origin may show notifications; nothing set refuses.
    std::function<bool(const std::string& origin)> on_permission_asked;

    // The application's identifier (its icon and desktop entry) and the label of the action
    // that a click runs, for the notifications shown from now on.
    void present_as(std::string application_id, std::string open_label);

    // Grants the Notification API to pages of these origins when their web process starts
    // (WebKit keeps no permission across runs, so it is given again on every start), answers
    // the requests of `view`'s pages by `on_permission_asked`, and routes the notifications of
    // `view`'s pages here.
    void serve_web_notifications(WebKitWebContext* context, WebKitWebView* view,
                                 const std::vector<std::string>& origins);

private:
    struct Shown;
    explicit DesktopNotifications(std::string app_name);

    Shown* display(const desktop::NotificationContent& content, std::int64_t id, WebKitNotification* web);
    void forget(std::int64_t id);

    static void on_default_action(NotifyNotification*, char* action, gpointer shown);
    static void on_button(NotifyNotification*, char* action, gpointer shown);
    static void on_closed(NotifyNotification*, gpointer shown);
    static gboolean on_web_notification(WebKitWebView*, WebKitNotification* notification, gpointer self);
    static void on_web_notification_closed(WebKitNotification* notification, gpointer shown);
    static void on_initialize_permissions(WebKitWebContext* context, gpointer self);
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);

    std::string app_name_;
    std::string application_id_;
    std::string open_label_;
    std::map<std::int64_t, std::unique_ptr<Shown>> shown_;
    std::vector<std::unique_ptr<Shown>> retired_;  // closed, kept until no handler of theirs runs
    std::vector<std::string> origins_;
    std::vector<SignalConnection> signals_;
    NotificationServerWatch server_watch_;
};

}  // namespace dorvatak::gtk
