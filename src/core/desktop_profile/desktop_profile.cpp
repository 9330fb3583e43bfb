/*
 * Turns the desktop's facts and the shell's own state into one JSON record and passes it on only
 * when its content has changed. Small mapping functions give each enum value the word the page
 * reads, or null where there is nothing to name; `profile` joins their results, and `refresh`
 * compares the new record with the last one it published.
 */
#include "desktop_profile/desktop_profile.hpp"

#include "window/main_window.hpp"

namespace dorvatak::desktop_profile {

namespace {

Json session_name(desktop::Session session) {
    switch (session) {
    case desktop::Session::x11: return "x11";
    case desktop::Session::wayland: return "wayland";
    }
    // Reached only by a value outside the enumerators, which then reads as null instead of running
    // off the end of the function.
    return nullptr;
}

Json tray_name(desktop::StatusIconHost host) {
    switch (host) {
    case desktop::StatusIconHost::status_notifier: return "sni";
    case desktop::StatusIconHost::xembed: return "xembed";
    case desktop::StatusIconHost::none: return nullptr;
    }
    return nullptr;
}

Json shortcut_name(FocusShortcut shortcut) {
    switch (shortcut) {
    case FocusShortcut::bound: return "bound";
    case FocusShortcut::portal: return "portal";
    case FocusShortcut::held: return "held";
    case FocusShortcut::none: return nullptr;
    }
    return nullptr;
}

Json scheme_name(desktop::ColorScheme scheme) {
    switch (scheme) {
    case desktop::ColorScheme::light: return "light";
    case desktop::ColorScheme::dark: return "dark";
    }
    return nullptr;
}

Json notifications_of(const std::optional<desktop::NotificationServer>& server) {
    if (!server) return nullptr;
    return Json{{"name", server->name}, {"capabilities", server->capabilities}};
}

}  // namespace

// The launcher count is tested for presence, not for its value: a known false stays false, and
// only an unknown one becomes null.
Json profile(const desktop::DesktopFacts& facts, const ShellSide& shell) {
    return Json{{"session", session_name(facts.session)},
                {"tray", tray_name(facts.status_icon_host)},
                {"notifications", notifications_of(facts.notification_server)},
                {"launcherCount", facts.launcher_count ? Json(*facts.launcher_count) : Json(nullptr)},
                {"shortcut", shortcut_name(shell.shortcut)},
                {"colorScheme", scheme_name(facts.color_scheme)},
                {"autostart", shell.autostart}};
}

bool DesktopProfile::refresh(desktop::Application& app, const ShellSide& shell) {
    Json record = profile(app.facts(), shell);
    // An empty `published_` equals no record, so the first call always gets past this check.
    if (published_ == record) return false;
    // Has to be read before the assignment below, after which `published_` is never empty.
    const bool first = !published_;
    published_ = record;
    app.publish_desktop({record, origins_});
    // The record goes to the documents first, so that a listener of the event reads it
    // already.
    if (!first) app.emit(window::main_label, desktop_event, record);
    return true;
}

}  // namespace dorvatak::desktop_profile
