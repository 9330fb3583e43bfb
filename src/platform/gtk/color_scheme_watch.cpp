#include "platform/gtk/color_scheme_watch.hpp"
#include "platform/gtk/desktop_portal.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace dorvatak::gtk {

namespace {

constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
constexpr const char* gnome_schema = "org.gnome.desktop.interface";

// How long start-up waits for a running portal's answer, so that a dark desktop's page is
// dark from its first paint. A running portal answers within milliseconds. One that the bus
// would have to start first (over a second on a loaded machine) is not waited for: start-up
// asks without starting it, takes GNOME's setting or the theme meanwhile, and has the bus
// start the portal for an answer that is applied when it comes.
constexpr int start_up_wait_ms = 500;

// The portal's values: 0 no preference, 1 dark, 2 light. `Read` of older portals wraps the
// value in one more variant than `ReadOne` and the signal do; any depth is taken.
std::optional<desktop::ColorScheme> portal_value(GVariant* value) {
    GVariantPtr inner(g_variant_ref(value));
    while (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT)) inner.reset(g_variant_get_variant(inner.get()));
    if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
    switch (g_variant_get_uint32(inner.get())) {
    case 1: return desktop::ColorScheme::dark;
    case 2: return desktop::ColorScheme::light;
    default: return std::nullopt;
    }
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - std::ptrdiff_t(suffix.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Errors that say the portal is there but has not answered: it is being started, or it
// answers slowly. Anything else means there is no portal to follow.
bool portal_may_answer(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT); }

// The portal exists only as a service the bus could start: nobody runs it yet.
bool portal_not_running(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN);
}

// A portal older than `ReadOne` answers that it has no such method.
bool needs_old_read(const GError* error) { return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD); }

}  // namespace

ColorSchemeWatch::ColorSchemeWatch(std::function<void()> changed)
    : changed_(std::move(changed)), cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings) {
        gboolean prefer_dark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, nullptr);
        settings_prefer_dark_ = prefer_dark != FALSE;
        theme_changed_.emplace(settings, "notify::gtk-theme-name", &ColorSchemeWatch::on_theme_changed, this);
    }
    read_theme();

    bus_ = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus_) {
        watch_gnome_setting();
    } else {
        // Subscribed before the first read, so that a change between the two is not lost.
        setting_signal_ = g_dbus_connection_signal_subscribe(
            bus_.get(), portal_name, settings_interface, "SettingChanged", portal_path, appearance_namespace,
            G_DBUS_SIGNAL_FLAGS_NONE, &ColorSchemeWatch::on_setting_changed, this, nullptr);
        GErrorPtr error;
        GVariantPtr reply(g_dbus_connection_call_sync(
            bus_.get(), portal_name, portal_path, settings_interface, "ReadOne",
            g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, start_up_wait_ms, nullptr, out(error)));
        if (error && needs_old_read(error.get())) {
            old_read_ = true;
            error.reset();
            reply.reset(g_dbus_connection_call_sync(bus_.get(), portal_name, portal_path, settings_interface, "Read",
                                                    g_variant_new("(ss)", appearance_namespace, color_scheme_key),
                                                    G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                    start_up_wait_ms, nullptr, out(error)));
        }
        if (reply) {
            portal_answered(reply.get());
        } else if (portal_may_answer(error.get())) {
            read_portal_later();
        } else if (portal_not_running(error.get())) {
            watch_gnome_setting();
            read_portal_later();
        } else {
            watch_gnome_setting();
        }
    }
    reported_ = current();
}

ColorSchemeWatch::~ColorSchemeWatch() {
    g_cancellable_cancel(cancellable_.get());
    if (setting_signal_) g_dbus_connection_signal_unsubscribe(bus_.get(), setting_signal_);
}

desktop::ColorScheme ColorSchemeWatch::current() const {
    if (portal_scheme_) return *portal_scheme_;
    if (gnome_scheme_) return *gnome_scheme_;
    return theme_scheme_;
}

void ColorSchemeWatch::portal_answered(GVariant* reply) {
    GVariantPtr value(g_variant_get_child_value(reply, 0));
    portal_scheme_ = portal_value(value.get());
}

void ColorSchemeWatch::read_portal_later() {
    g_dbus_connection_call(bus_.get(), portal_name, portal_path, settings_interface, old_read_ ? "Read" : "ReadOne",
                           g_variant_new("(ss)", appearance_namespace, color_scheme_key), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &ColorSchemeWatch::on_read, this);
}

void ColorSchemeWatch::on_read(GObject* source, GAsyncResult* result, gpointer self) {
    GErrorPtr error;
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error)));
    // Cancelled only when the watch goes: `self` is gone then.
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* watch = static_cast<ColorSchemeWatch*>(self);
    if (error && needs_old_read(error.get()) && !watch->old_read_) {
        watch->old_read_ = true;
        return watch->read_portal_later();
    }
    if (reply) {
        watch->portal_answered(reply.get());
    } else {
        watch->watch_gnome_setting();
    }
    watch->update();
}

void ColorSchemeWatch::on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                          GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const char* name_space = nullptr;
    const char* key = nullptr;
    GVariant* raw_value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &raw_value);
    const GVariantPtr value(raw_value);
    if (std::string_view(name_space) != appearance_namespace || std::string_view(key) != color_scheme_key) return;
    auto* watch = static_cast<ColorSchemeWatch*>(self);
    watch->portal_scheme_ = portal_value(value.get());
    watch->update();
}

void ColorSchemeWatch::watch_gnome_setting() {
    if (gnome_) return;
    // Looked up first: GSettings aborts the process on a schema or key that is not installed.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnome_schema, TRUE);
    if (!schema) return;
    if (g_settings_schema_has_key(schema, color_scheme_key)) {
        gnome_ = GObjectPtr<GSettings>::adopt(g_settings_new_full(schema, nullptr, nullptr));
    }
    g_settings_schema_unref(schema);
    if (!gnome_) return;
    gnome_changed_.emplace(gnome_.get(), "changed::color-scheme", &ColorSchemeWatch::on_gnome_changed, this);
    read_gnome_setting();
}

void ColorSchemeWatch::read_gnome_setting() {
    const GCharPtr value(g_settings_get_string(gnome_.get(), color_scheme_key));
    const std::string_view scheme(value ? value.get() : "");
    if (scheme == "prefer-dark") {
        gnome_scheme_ = desktop::ColorScheme::dark;
    } else if (scheme == "prefer-light") {
        gnome_scheme_ = desktop::ColorScheme::light;
    } else {
        gnome_scheme_.reset();
    }
}

void ColorSchemeWatch::on_gnome_changed(GSettings*, const char*, gpointer self) {
    auto* watch = static_cast<ColorSchemeWatch*>(self);
    watch->read_gnome_setting();
    watch->update();
}

void ColorSchemeWatch::read_theme() {
    bool dark = settings_prefer_dark_;
    if (GtkSettings* settings = gtk_settings_get_default()) {
        gchar* name = nullptr;
        g_object_get(settings, "gtk-theme-name", &name, nullptr);
        const GCharPtr owned(name);
        if (name && ends_with_ignoring_case(name, "-dark")) dark = true;
    }
    // GTK_THEME replaces the theme of the settings, with its variant after a colon. The engine
    // takes any of the three as dark, so the shell does too.
    if (const char* forced = g_getenv("GTK_THEME")) {
        dark = dark || ends_with_ignoring_case(forced, ":dark") || ends_with_ignoring_case(forced, "-dark");
    }
    theme_scheme_ = dark ? desktop::ColorScheme::dark : desktop::ColorScheme::light;
}

void ColorSchemeWatch::on_theme_changed(GObject*, GParamSpec*, gpointer self) {
    auto* watch = static_cast<ColorSchemeWatch*>(self);
    watch->read_theme();
    watch->update();
}

void ColorSchemeWatch::update() {
    const desktop::ColorScheme scheme = current();
    if (scheme == reported_) return;
    reported_ = scheme;
    if (changed_) changed_();
}

}  // namespace dorvatak::gtk
