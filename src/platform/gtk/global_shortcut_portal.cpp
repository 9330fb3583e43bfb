/*
 * Registers one system-wide shortcut through the desktop portal on the session bus and turns the
 * portal's signals into key presses and releases. The work is a chain of asynchronous requests:
 * the constructor subscribes to the key signals and asks for a session, the answer to that starts
 * the binding of the shortcut, and the answer to the binding may bring a refusal. Before a request
 * goes out, the step that handles its answer is stored, so one answer is awaited at a time.
 * Without a bus or a portal the caller still gets an object, but one that never fires.
 */
#include <gio/gio.h>

#include <cstdio>
#include <string>

#include "platform/gtk/desktop_portal.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/global_shortcut.hpp"
#include "text/failure_texts.hpp"
#include "text/texts.hpp"

namespace dorvatak::gtk {

namespace {

constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
// Sent with the binding and compared again in on_key, which drops signals that carry another id.
constexpr const char* shortcut_id = "dorvatak-focus";
// Limits the wait for a method's direct reply, not for the Response signal, which can come much
// later, for example after the user has answered a dialog.
constexpr int call_timeout_ms = 5000;

// The trigger in the notation of the XDG shortcuts standard: "CTRL+ALT+p".
std::string portal_trigger(const shortcut::Shortcut& shortcut) {
    std::string trigger;
    if (shortcut.modifiers.has(shortcut::Modifier::control)) trigger += "CTRL+";
    if (shortcut.modifiers.has(shortcut::Modifier::alt)) trigger += "ALT+";
    if (shortcut.modifiers.has(shortcut::Modifier::shift)) trigger += "SHIFT+";
    if (shortcut.modifiers.has(shortcut::Modifier::super)) trigger += "LOGO+";
    const auto symbol = key_symbol_name(shortcut.key);
    // Unlike shortcut_text, this takes the symbol for a key name of any length: control with
    // PageUp gives "CTRL+Prior". A key without a symbol goes out under its own name.
    return trigger + std::string(symbol ? *symbol : std::string_view(shortcut.key));
}

void say_unavailable(const std::string& text, const std::string& why) {
    const std::string line = text::filled_text(text::failure_text(text::Failure::shortcut_not_registered), {text, why});
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// A session with the portal's GlobalShortcuts service holding the one shortcut. The portal
// answers every request through a Response signal on a request object whose path the
// caller can tell in advance from its own bus name and a token, so the shell subscribes to
// that path before it makes the request and no answer can slip past.
class PortalShortcut final : public GlobalShortcut {
public:
    PortalShortcut(GDBusConnection* bus, const shortcut::Shortcut& shortcut)
        : GlobalShortcut(desktop::ShortcutRegistration::State::through_portal),
          bus_(GObjectPtr<GDBusConnection>::retain(bus)),
          text_(shortcut_text(shortcut)),
          trigger_(portal_trigger(shortcut)) {
        // Both subscriptions exist before the session does; until session_ is filled, on_key finds
        // no match and reports nothing.
        activated_ = subscribe(nullptr, shortcuts_interface, "Activated", portal_path, &PortalShortcut::on_key);
        deactivated_ = subscribe(nullptr, shortcuts_interface, "Deactivated", portal_path, &PortalShortcut::on_key);
        create_session();
    }

    ~PortalShortcut() override {
        g_cancellable_cancel(cancellable_.get());
        // The subscriptions hold a bare pointer to this object, so they have to end before it
        // does. An id of 0 means that nothing was subscribed.
        for (const guint id : {activated_, deactivated_, response_}) {
            if (id) g_dbus_connection_signal_unsubscribe(bus_.get(), id);
        }
        // Sent with neither callback nor cancellable: the object is gone before a reply could
        // arrive, and cancellable_ has already been cancelled. An empty session_ means that there
        // is nothing to close.
        if (!session_.empty()) {
            g_dbus_connection_call(bus_.get(), portal_name, session_.c_str(), "org.freedesktop.portal.Session", "Close",
                                   nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        }
    }

    // Subscriptions and pending calls carry this object's address, so a copy would not receive
    // their callbacks.
    PortalShortcut(const PortalShortcut&) = delete;
    PortalShortcut& operator=(const PortalShortcut&) = delete;

private:
    using Step = void (PortalShortcut::*)(guint32 response, GVariant* results);

    guint subscribe(const char* sender, const char* interface, const char* member, const char* path,
                    GDBusSignalCallback callback) {
        return g_dbus_connection_signal_subscribe(bus_.get(), sender, interface, member, path, nullptr,
                                                  G_DBUS_SIGNAL_FLAGS_NONE, callback, this, nullptr);
    }

    // Subscribes `step` to the answer of the next request and returns that request's token.
    std::string expect_response(Step step) {
        // The counter gives each request of this object its own path: "dorvatak1" for the session,
        // "dorvatak2" for the binding.
        std::string token = "dorvatak" + std::to_string(++requests_);
        const std::string path = portal_request_path(bus_.get(), token);
        // For the second request this runs inside the callback of the very subscription that it
        // removes, because session_created is called from on_response.
        if (response_) g_dbus_connection_signal_unsubscribe(bus_.get(), response_);
        next_step_ = step;
        response_ =
            subscribe(portal_name, portal_request_interface, "Response", path.c_str(), &PortalShortcut::on_response);
        return token;
    }

    void create_session() {
        const std::string token = expect_response(&PortalShortcut::session_created);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string("dorvatak"));
        // g_variant_new ends the builder and the call takes over the floating value, so nothing is
        // left to free here.
        call("CreateSession", g_variant_new("(a{sv})", &options));
    }

    void session_created(guint32 response, GVariant* results) {
        const char* handle = nullptr;
        // Response 0 is success. A success without a string handle is treated as a failure too,
        // since the binding cannot be requested without a session.
        if (response != 0 || !g_variant_lookup(results, "session_handle", "&s", &handle)) {
            return give_up(std::string(text::failure_text(text::Failure::shortcut_no_portal_session)));
        }
        // `handle` points into `results`, which lives only until the step returns, so it is
        // copied. From here on, on_key can match signals and the destructor has a session to
        // close.
        session_ = handle;
        const std::string token = expect_response(&PortalShortcut::shortcuts_bound);

        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        const std::string description(text::text(text::Key::shortcut_description));
        g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(description.c_str()));
        // This is a wish: the desktop or the user may settle on other keys, and the signals name
        // the shortcut by its id, not by its keys.
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(trigger_.c_str()));
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut_id, &properties);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        call("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options));
    }

    void shortcuts_bound(guint32 response, GVariant*) {
        // The desktop (or the user, asked by it) said no: for the user that is the same as
        // another program holding the keys.
        if (response != 0 && !gave_up_) {
            // The flag keeps a later call error from being reported as well. The refusal goes to
            // the refusal handler and not to standard error; refuse() keeps it if no handler is
            // set yet.
            gave_up_ = true;
            refuse(text::filled_text(text::failure_text(text::Failure::shortcut_portal_refused),
                                     {text_, std::to_string(response)}));
        }
    }

    // The reply's request path is not read, as expect_response has already subscribed to the
    // computed one. The reply matters only when it is an error, and a reply of another type than
    // "(o)" becomes one.
    void call(const char* method, GVariant* parameters) {
        g_dbus_connection_call(bus_.get(), portal_name, portal_path, shortcuts_interface, method, parameters,
                               G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, cancellable_.get(),
                               &PortalShortcut::on_called, this);
    }

    // The first reason wins and later ones are dropped. The object stays in place and state() goes
    // on saying through_portal.
    void give_up(const std::string& why) {
        if (gave_up_) return;
        gave_up_ = true;
        say_unavailable(text_, why);
    }

    static void on_called(GObject* source, GAsyncResult* result, gpointer data) {
        GErrorPtr error;
        GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error)));
        // The shortcut object cancels its calls when it goes away, so `data` is only
        // looked at for a call that was not cancelled.
        if (!error || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        static_cast<PortalShortcut*>(data)->give_up(error->message);
    }

    static void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                            gpointer data) {
        auto* self = static_cast<PortalShortcut*>(data);
        guint32 response = 2;
        GVariant* results = nullptr;
        // The dictionary comes back as a new reference, which `owned` holds until the step is
        // done.
        g_variant_get(parameters, "(u@a{sv})", &response, &results);
        GVariantPtr owned(results);
        // The step is copied first, because session_created stores the following step in
        // next_step_ while it runs.
        if (const Step step = self->next_step_) (self->*step)(response, results);
    }

    static void on_key(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                       GVariant* parameters, gpointer data) {
        auto* self = static_cast<PortalShortcut*>(data);
        const char* session = nullptr;
        const char* id = nullptr;
        // g_variant_get needs a matching type, so a signal of another shape is dropped before it
        // is unpacked.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
        g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
        if (self->session_ != session || std::string_view(id) != shortcut_id) return;
        // One callback serves both signals and tells them apart by name; whatever is not
        // "Activated" can only be "Deactivated", as no other signal is subscribed with it.
        self->report(std::string_view(signal) == "Activated" ? desktop::KeyState::pressed
                                                             : desktop::KeyState::released);
    }

    // Its own reference, since register_portal_shortcut lets go of the one it used when it
    // returns.
    GObjectPtr<GDBusConnection> bus_;
    GObjectPtr<GCancellable> cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    std::string text_;
    std::string trigger_;
    // Empty until the portal has created the session.
    std::string session_;
    Step next_step_ = nullptr;
    guint activated_ = 0;
    guint deactivated_ = 0;
    guint response_ = 0;
    unsigned requests_ = 0;
    bool gave_up_ = false;
};

// Stands for a shortcut that no desktop service would take.
class UnavailableShortcut final : public GlobalShortcut {
public:
    UnavailableShortcut() : GlobalShortcut(desktop::ShortcutRegistration::State::unavailable) {}
};

// Null when the session bus cannot be reached; the reason is not passed on.
GObjectPtr<GDBusConnection> session_bus() {
    return GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

}  // namespace

// Reading the interface's version property succeeds only if the portal implements it. The call
// blocks for up to call_timeout_ms, and any error, a timeout included, counts as not offered.
bool portal_offers_global_shortcuts() {
    const auto bus = session_bus();
    if (!bus) return false;
    GVariantPtr version(
        g_dbus_connection_call_sync(bus.get(), portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", shortcuts_interface, "version"), G_VARIANT_TYPE("(v)"),
                                    G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, nullptr));
    return version != nullptr;
}

// The portal is asked here because register_global_shortcut comes straight to this function when
// the display is not X11.
std::unique_ptr<GlobalShortcut> register_portal_shortcut(const shortcut::Shortcut& shortcut) {
    const auto bus = session_bus();
    if (!bus || !portal_offers_global_shortcuts()) {
        say_unavailable(shortcut_text(shortcut), std::string(text::failure_text(text::Failure::shortcut_no_portal)));
        return std::make_unique<UnavailableShortcut>();
    }
    return std::make_unique<PortalShortcut>(bus.get(), shortcut);
}

}  // namespace dorvatak::gtk
