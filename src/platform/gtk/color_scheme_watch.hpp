#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "desktop/desktop_facts.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// The desktop's light or dark style, from the first of these that has a preference: the
// desktop portal's appearance setting; without a portal, GNOME's own setting where its schema
// is installed; else the GTK theme (the dark preference of the user's GTK settings, a theme
// named "…-dark", GTK_THEME "…:dark"). Each source reports its changes; nothing is polled.
class ColorSchemeWatch {
public:
    // `changed` runs on the main loop whenever current() changes.
    explicit ColorSchemeWatch(std::function<void()> changed);
    ~ColorSchemeWatch();
    ColorSchemeWatch(const ColorSchemeWatch&) = delete;
    ColorSchemeWatch& operator=(const ColorSchemeWatch&) = delete;

    desktop::ColorScheme current() const;

private:
    // What the portal said, as it said it: the value of its setting, or a reply that carries none.
    void portal_answered(GVariant* reply);
    void read_portal_later();
    void watch_gnome_setting();
    void read_gnome_setting();
    void read_theme();
    void update();

    static void on_setting_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                   GVariant* parameters, gpointer self);
    static void on_read(GObject* source, GAsyncResult* result, gpointer self);
    static void on_gnome_changed(GSettings*, const char*, gpointer self);
    static void on_theme_changed(GObject*, GParamSpec*, gpointer self);

    std::function<void()> changed_;
    GObjectPtr<GDBusConnection> bus_;
    guint setting_signal_ = 0;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GSettings> gnome_;
    std::optional<SignalConnection> gnome_changed_;
    std::optional<SignalConnection> theme_changed_;
    // Nothing where a source has no preference.
    std::optional<desktop::ColorScheme> portal_scheme_;
    std::optional<desktop::ColorScheme> gnome_scheme_;
    desktop::ColorScheme theme_scheme_ = desktop::ColorScheme::light;
    // The dark preference of the user's GTK settings as the shell found it: the shell sets
    // the same property itself to carry the scheme out, so it is read once, before that.
    bool settings_prefer_dark_ = false;
    // The portal is older than `ReadOne`.
    bool old_read_ = false;
    desktop::ColorScheme reported_ = desktop::ColorScheme::light;
};

}  // namespace dorvatak::gtk
