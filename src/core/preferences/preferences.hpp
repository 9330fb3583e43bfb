#pragma once

#include <string>
#include <string_view>

#include "permissions/permission_kind.hpp"

namespace dorvatak::preferences {

// What the user chose in the window beside its geometry, kept in a small file of its own next
// to the window state so that neither file's shape depends on the other.
inline constexpr std::string_view file_name = "preferences.json";

// Zoom levels are whole tenths from 30 % to 300 %, as in a browser.
inline constexpr int min_zoom_tenths = 3;
inline constexpr int max_zoom_tenths = 30;

struct Preferences {
    double zoom = 1.0;
    // The user's answers to the page's permission requests, per kind.
    permissions::Answers permissions;

    bool operator==(const Preferences&) const = default;
};

struct LoadedPreferences {
    Preferences preferences;
    // The file existed but could not be used as it is (damaged, the wrong shape, a value out
    // of range): it is written again whole so that the next start reads what is in effect.
    bool needs_rewrite = false;
};

// The preferences in `text`; anything unusable falls back to its default, a zoom level out of
// range is clamped, an answer that names no known kind or no known answer is dropped. `text` absent means there is no
// file yet.
LoadedPreferences parse_preferences(const std::string* text);

// The file's text: a JSON object, pretty-printed with two-space indentation.
std::string serialize_preferences(const Preferences& preferences);

// The nearest level within range, on the tenths grid.
double clamp_zoom(double level);
double zoom_in(double level);
double zoom_out(double level);

}  // namespace dorvatak::preferences
