/*
 * Sends one RequestBackground call to the desktop portal and turns its outcome into a single run
 * of the caller's callback. request_background gets the session bus and hands both to a
 * BackgroundRequest, which from then on owns itself. Two events can follow, in either order: the
 * call's own reply in on_called and the portal's Response signal in on_response. Either can settle
 * the request through finish, and it is deleted only once it is settled and the call's reply is
 * in.
 */
#include "platform/gtk/background_portal.hpp"
#include "platform/gtk/desktop_portal.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <memory>

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

namespace {

constexpr const char* background_interface = "org.freedesktop.portal.Background";
constexpr int call_timeout_ms = 5000;

// One request, alive until the portal answers it. The portal answers through a Response
// signal on a request object whose path follows from our bus name and a token, so the
// subscription is made before the call and no answer can slip past it.
class BackgroundRequest {
public:
    BackgroundRequest(GObjectPtr<GDBusConnection> bus, std::function<void(Result<Unit>)> done)
        : bus_(std::move(bus)), done_(std::move(done)) {}
    BackgroundRequest(const BackgroundRequest&) = delete;
    BackgroundRequest& operator=(const BackgroundRequest&) = delete;
    // The subscription holds a bare pointer to this object, so it must end with it. An id of 0
    // means that none was made.
    ~BackgroundRequest() {
        if (response_) g_dbus_connection_signal_unsubscribe(bus_.get(), response_);
    }

    static void start(std::unique_ptr<BackgroundRequest> request, bool autostart,
                      const std::vector<std::string>& command_line, const std::string& reason) {
        // No smart pointer holds the request from here on: both callbacks get it as a bare
        // pointer, and release_if_finished deletes it.
        BackgroundRequest* self = request.release();
        // Unique among the requests alive at once, which is all a token needs to be.
        const std::string token = "dorvatak_background" + std::to_string(reinterpret_cast<std::uintptr_t>(self));
        const std::string path = portal_request_path(self->bus_.get(), token);
        self->response_ = g_dbus_connection_signal_subscribe(self->bus_.get(), portal_name, portal_request_interface,
                                                             "Response", path.c_str(), nullptr,
                                                             G_DBUS_SIGNAL_FLAGS_NONE, &on_response, self, nullptr);
        GVariantBuilder commands;
        g_variant_builder_init(&commands, G_VARIANT_TYPE_STRING_ARRAY);
        for (const auto& part : command_line) g_variant_builder_add(&commands, "s", part.c_str());
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        // The portal builds the request's path from this token, so it must be the one path was
        // made from, or the Response would come on a path nobody listens to.
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "reason", g_variant_new_string(reason.c_str()));
        g_variant_builder_add(&options, "{sv}", "autostart", g_variant_new_boolean(autostart));
        g_variant_builder_add(&options, "{sv}", "commandline", g_variant_builder_end(&commands));
        // The time limit covers only the reply to this call. The answer itself comes by signal and
        // may take longer, for instance while the user is being asked.
        g_dbus_connection_call(self->bus_.get(), portal_name, portal_path, background_interface, "RequestBackground",
                               g_variant_new("(sa{sv})", "", &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                               call_timeout_ms, nullptr, &on_called, self);
    }

private:
    // The one answer; the request goes with it.
    void finish(Result<Unit> answer) {
        // A Response and a failed call can both come in; the first one counts. The flag is set
        // before done runs, so nothing that done sets off can run it twice.
        if (finished_) return;
        finished_ = true;
        auto done = std::move(done_);
        done(std::move(answer));
    }
    // A Response may overtake the call's reply. Deleting the request then would leave on_called
    // with a dangling pointer, so whichever comes last does it.
    void release_if_finished() {
        if (finished_ && !call_pending_) delete this;
    }

    static void on_called(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<BackgroundRequest*>(data);
        self->call_pending_ = false;
        GErrorPtr error;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error)));
        // A call that succeeded settles nothing yet: the request stays alive and waits for the
        // Response.
        if (error) self->finish(Result<Unit>::failure(error->message));
        self->release_if_finished();
    }

    static void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                            gpointer data) {
        auto* self = static_cast<BackgroundRequest*>(data);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
        guint32 response = 2;
        GVariant* results = nullptr;
        g_variant_get(parameters, "(u@a{sv})", &response, &results);
        const GVariantPtr owned(results);
        gboolean allowed = FALSE;
        // allowed stays FALSE when the key is absent or not a boolean, so such an answer counts as
        // a refusal.
        g_variant_lookup(results, "background", "b", &allowed);
        if (response != 0) {
            self->finish(Result<Unit>::failure("response " + std::to_string(response)));
        } else if (!allowed) {
            self->finish(Result<Unit>::failure("running in the background is not allowed"));
        } else {
            self->finish(Unit{});
        }
        self->release_if_finished();
    }

    GObjectPtr<GDBusConnection> bus_;
    std::function<void(Result<Unit>)> done_;
    guint response_ = 0;
    bool call_pending_ = true;
    bool finished_ = false;
};

}  // namespace

void request_background(bool autostart, const std::vector<std::string>& command_line, const std::string& reason,
                        std::function<void(Result<Unit>)> done) {
    GErrorPtr error;
    auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out(error)));
    // On this path done runs before request_background returns, not later from the loop.
    if (!bus) return done(Result<Unit>::failure(error ? error->message : "no session bus"));
    BackgroundRequest::start(std::make_unique<BackgroundRequest>(std::move(bus), std::move(done)), autostart,
                             command_line, reason);
}

}  // namespace dorvatak::gtk
