#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace dorvatak::window_state {

// One window's saved geometry and state, in physical pixels.
struct WindowRecord {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t prev_x = 0;
    std::int32_t prev_y = 0;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;

    bool operator==(const WindowRecord&) const = default;
    // A record equal to the never-filled one counts as no saved state at all.
    bool is_default() const { return *this == WindowRecord{}; }
};

using WindowRecords = std::map<std::string, WindowRecord, std::less<>>;

inline constexpr std::string_view state_file_name = ".window-state.json";

// The records of a state file. Anything but a JSON object of complete, well-typed records
// (missing, empty, truncated, not JSON, a field of the wrong type or out of its range)
// yields no records: a damaged file must never stop the shell or half-apply.
WindowRecords parse_window_records(std::string_view text);

// The file's text: pretty-printed with two-space indentation, fields in their fixed order.
std::string serialize_window_records(const WindowRecords& records);

}  // namespace dorvatak::window_state
