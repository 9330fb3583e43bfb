/*
 * Turns window records into JSON text and back. Reading passes failure upwards: a typed helper
 * returns false, read_record then gives no record, and parse_window_records gives an empty map, so
 * one bad field discards the records of every window. Both directions must use the same ten key
 * names, since a missing key counts as a bad field.
 */
#include "window_state/window_record.hpp"

#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace dorvatak::window_state {

namespace {

using nlohmann::json;

// Leaves `out` untouched on failure. A number written with a fraction, such as 800.0, is not an
// integer to the library and is refused.
template <typename T>
bool read_integer(const json& object, const char* key, T& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return false;
    // Non-negative numbers are parsed as unsigned, so they are compared in 64 unsigned bits:
    // 3000000000 fits a width but is refused for x.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(v);
        return true;
    }
    const auto v = it->get<std::int64_t>();
    // Negative numbers end up here; -1 is a valid x, but for a width the minimum is 0 and it is
    // refused.
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        return false;
    }
    out = static_cast<T>(v);
    return true;
}

bool read_bool(const json& object, const char* key, bool& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

std::optional<WindowRecord> read_record(const json& object) {
    if (!object.is_object()) return std::nullopt;
    WindowRecord r;
    // Stops at the first field that fails; the partly filled record is then dropped.
    const bool complete = read_integer(object, "width", r.width) && read_integer(object, "height", r.height) &&
                          read_integer(object, "x", r.x) && read_integer(object, "y", r.y) &&
                          read_integer(object, "prev_x", r.prev_x) && read_integer(object, "prev_y", r.prev_y) &&
                          read_bool(object, "maximized", r.maximized) && read_bool(object, "visible", r.visible) &&
                          read_bool(object, "decorated", r.decorated) && read_bool(object, "fullscreen", r.fullscreen);
    if (!complete) return std::nullopt;
    return r;
}

}  // namespace

WindowRecords parse_window_records(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next check as well.
    const json document = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return {};
    WindowRecords records;
    for (const auto& [label, value] : document.items()) {
        auto record = read_record(value);
        // Returns a fresh empty map, leaving behind the records already read.
        if (!record) return {};
        records.emplace(label, *record);
    }
    return records;
}

std::string serialize_window_records(const WindowRecords& records) {
    // The ordered type keeps the fields as inserted; the plain one would sort them by name and put
    // "decorated" first.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const auto& [label, r] : records) {
        document[label] = {
            {"width", r.width},
            {"height", r.height},
            {"x", r.x},
            {"y", r.y},
            {"prev_x", r.prev_x},
            {"prev_y", r.prev_y},
            {"maximized", r.maximized},
            {"visible", r.visible},
            {"decorated", r.decorated},
            {"fullscreen", r.fullscreen},
        };
    }
    // Labels are the shell's own and UTF-8; replace rather than throw if that ever changed.
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace dorvatak::window_state
