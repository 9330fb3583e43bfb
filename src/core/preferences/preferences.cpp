/*
 * Turns the preferences file's text into settings and back, and keeps zoom levels on a grid of
 * tenths. Damaged text raises no exception: parsing keeps what it can use and sets needs_rewrite
 * for the rest. Zoom steps are counted in whole tenths and become a double again only at the end,
 * so repeated steps do not pile up rounding errors.
 */
#include "preferences/preferences.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace dorvatak::preferences {

namespace {

constexpr const char* granted = "granted";
constexpr const char* denied = "denied";

// NaN and infinity count as 10 tenths, the default level. Clamping comes before the cast, which is
// undefined for a double beyond int's range: 1e300 gives 30.
int tenths_of(double level) {
    if (!std::isfinite(level)) return 10;
    const double tenths = std::round(level * 10);
    return static_cast<int>(std::clamp(tenths, double(min_zoom_tenths), double(max_zoom_tenths)));
}

double level_of(int tenths) { return std::clamp(tenths, min_zoom_tenths, max_zoom_tenths) / 10.0; }

}  // namespace

LoadedPreferences parse_preferences(const std::string* text) {
    LoadedPreferences loaded;
    if (!text) return loaded;
    const auto json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    // Text that does not parse yields a discarded value, which is no object either, so this covers
    // both cases.
    if (!json.is_object()) {
        loaded.needs_rewrite = true;
        return loaded;
    }
    if (const auto zoom = json.find("zoom"); zoom != json.end()) {
        if (zoom->is_number()) {
            loaded.preferences.zoom = clamp_zoom(zoom->get<double>());
            // True for a level off the grid as well: 1.25 is 12.5 tenths, rounds to 13 and becomes
            // 1.3.
            loaded.needs_rewrite = loaded.preferences.zoom != zoom->get<double>();
        } else {
            loaded.needs_rewrite = true;
        }
    }
    if (const auto answers = json.find("permissions"); answers != json.end()) {
        if (!answers->is_object()) loaded.needs_rewrite = true;
        const auto& entries = answers->is_object() ? *answers : nlohmann::json::object();
        for (const auto& [key, value] : entries.items()) {
            const auto kind = permissions::kind_for_key(key);
            const std::string answer = value.is_string() ? value.get<std::string>() : "";
            if (kind && (answer == granted || answer == denied)) {
                loaded.preferences.permissions[*kind] =
                    answer == granted ? permissions::Answer::granted : permissions::Answer::denied;
            } else {
                loaded.needs_rewrite = true;
            }
        }
    }
    return loaded;
}

std::string serialize_preferences(const Preferences& preferences) {
    nlohmann::ordered_json json;
    json["zoom"] = preferences.zoom;
    if (!preferences.permissions.empty()) {
        nlohmann::ordered_json answers = nlohmann::ordered_json::object();
        for (const auto& [kind, answer] : preferences.permissions) {
            answers[std::string(permissions::key_of(kind))] = answer == permissions::Answer::granted ? granted : denied;
        }
        json["permissions"] = std::move(answers);
    }
    return json.dump(2) + "\n";
}

double clamp_zoom(double level) { return level_of(tenths_of(level)); }
// The level goes onto the grid before the step, so 1.04 leads to 1.1; at 3.0 the 31 tenths are
// clamped back to 30.
double zoom_in(double level) { return level_of(tenths_of(level) + 1); }
double zoom_out(double level) { return level_of(tenths_of(level) - 1); }

}  // namespace dorvatak::preferences
