#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/application.hpp"
#include "desktop/desktop_facts.hpp"
#include "reply.hpp"

namespace dorvatak::desktop_profile {

// The event that tells the page that what its desktop can do has changed; its payload is
// the whole record.
inline constexpr std::string_view desktop_event = "dt-desktop";

// How the focus shortcut was taken: grabbed by the shell itself, bound through the desktop
// portal, held by another program (or refused), or not at all (no service would take it).
enum class FocusShortcut { bound, portal, held, none };

// What the shell itself knows of its place on the desktop, beside the desktop's facts.
struct ShellSide {
    FocusShortcut shortcut = FocusShortcut::none;
    // Whether the shell starts at login.
    bool autostart = false;
};

// The record as the page reads it, with the page's own names:
//   {"session": "x11"|"wayland", "tray": "sni"|"xembed"|null,
//    "notifications": null|{"name": string, "capabilities": [string...]},
//    "launcherCount": true|false|null, "shortcut": "bound"|"held"|"portal"|null,
//    "colorScheme": "light"|"dark", "autostart": boolean}
Json profile(const desktop::DesktopFacts& facts, const ShellSide& shell);

// Keeps the documents that may call the bridge told of their desktop: the record they last
// got, and a new one only when it differs.
class DesktopProfile {
public:
    // `origins`: those of the documents that read the record.
    explicit DesktopProfile(std::vector<std::string> origins) : origins_(std::move(origins)) {}

    // Recomputes the record; when it differs from what the documents last got, hands it to
    // the desktop for every document from now on and tells the main window's page with the
    // event. The first record goes out without the event: no document has read one yet.
    // Returns whether it went out.
    bool refresh(desktop::Application& app, const ShellSide& shell);

private:
    std::vector<std::string> origins_;
    std::optional<Json> published_;
};

}  // namespace dorvatak::desktop_profile
