/*
 * A watch on the bus name reports each owner, which is then asked two questions in turn: its
 * information, then its capabilities. The answers gather in asked_ and reach server_ through
 * settle only when both are in, so a half-answered server is not visible. Each call carries the
 * current cancellable_, and its callback checks for cancellation before it touches the object.
 */
#include "platform/gtk/notification_server_watch.hpp"

#include <utility>

namespace dorvatak::gtk {

namespace {

constexpr const char* server_name = "org.freedesktop.Notifications";
constexpr const char* server_path = "/org/freedesktop/Notifications";
// A server that does not answer within this is taken as none, rather than hold the fact.
constexpr int answer_timeout_ms = 5000;

// A timeout has another error code, so it ends as "no server" and not as a cancelled call.
bool cancelled(const GError* error) { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

}  // namespace

NotificationServerWatch::NotificationServerWatch(std::function<void()> on_changed)
    : on_changed_(std::move(on_changed)) {
    watch_ = g_bus_watch_name(G_BUS_TYPE_SESSION, server_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                              &NotificationServerWatch::appeared, &NotificationServerWatch::vanished, this, nullptr);
}

// Cancelling does not stop the callback: it still runs later with the cancelled error and a
// dangling `data`, which is why the callbacks test the error first.
NotificationServerWatch::~NotificationServerWatch() {
    if (cancellable_) g_cancellable_cancel(cancellable_.get());
    if (watch_) g_bus_unwatch_name(watch_);
}

void NotificationServerWatch::appeared(GDBusConnection* bus, const char*, const char* owner, gpointer data) {
    static_cast<NotificationServerWatch*>(data)->ask(bus, owner);
}

// Also runs at the start when nobody owns the name; server_ is empty then already, so settle
// reports no change.
void NotificationServerWatch::vanished(GDBusConnection*, const char*, gpointer data) {
    auto* self = static_cast<NotificationServerWatch*>(data);
    if (self->cancellable_) g_cancellable_cancel(self->cancellable_.get());
    self->cancellable_ = {};
    self->owner_.clear();
    self->settle(std::nullopt);
}

void NotificationServerWatch::ask(GDBusConnection* bus, const char* owner) {
    if (cancellable_) g_cancellable_cancel(cancellable_.get());
    // A cancelled GCancellable stays cancelled, so each round of questions needs a new one.
    cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    bus_ = GObjectPtr<GDBusConnection>::retain(bus);
    owner_ = owner;
    asked_ = {};
    // Asked of the owner itself, so that both answers come from one server.
    g_dbus_connection_call(bus, owner_.c_str(), server_path, server_name, "GetServerInformation", nullptr,
                           G_VARIANT_TYPE("(ssss)"), G_DBUS_CALL_FLAGS_NONE, answer_timeout_ms, cancellable_.get(),
                           &NotificationServerWatch::information_answered, this);
}

void NotificationServerWatch::information_answered(GObject* bus, GAsyncResult* result, gpointer data) {
    GErrorPtr error;
    const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, out(error)));
    // A cancelled call's watch may be gone: nothing of it is touched.
    if (cancelled(error.get())) return;
    auto* self = static_cast<NotificationServerWatch*>(data);
    // The call names the reply type it expects, so a reply of another shape arrives as an error
    // and ends here, too.
    if (!reply) return self->settle(std::nullopt);
    const char* name = nullptr;
    // `&s` lends a pointer into the reply, so the name is copied before the reply is freed; the
    // three nullptrs skip the other strings.
    g_variant_get(reply.get(), "(&s&s&s&s)", &name, nullptr, nullptr, nullptr);
    self->asked_.name = name ? name : "";
    g_dbus_connection_call(self->bus_.get(), self->owner_.c_str(), server_path, server_name, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, answer_timeout_ms, self->cancellable_.get(),
                           &NotificationServerWatch::capabilities_answered, self);
}

void NotificationServerWatch::capabilities_answered(GObject* bus, GAsyncResult* result, gpointer data) {
    GErrorPtr error;
    const GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, out(error)));
    if (cancelled(error.get())) return;
    auto* self = static_cast<NotificationServerWatch*>(data);
    if (!reply) return self->settle(std::nullopt);
    // The reply is a tuple whose only child is the array: (['actions', 'body'],) gives a list of
    // two, and the loop adds both names.
    const GVariantPtr list(g_variant_get_child_value(reply.get(), 0));
    for (gsize i = 0, n = g_variant_n_children(list.get()); i < n; ++i) {
        const char* capability = nullptr;
        g_variant_get_child(list.get(), i, "&s", &capability);
        self->asked_.capabilities.emplace_back(capability);
    }
    self->settle(std::move(self->asked_));
}

// An answer equal to the known one runs no callback. server_ is set first, so that on_changed_
// already reads the new value.
void NotificationServerWatch::settle(std::optional<desktop::NotificationServer> server) {
    if (server == server_) return;
    server_ = std::move(server);
    if (on_changed_) on_changed_();
}

}  // namespace dorvatak::gtk
