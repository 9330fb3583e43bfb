#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "reply.hpp"
#include "result.hpp"

namespace dorvatak::dispatch {

// How long the strings that the shell keeps for a page may be. A page could otherwise make
// the shell hold memory without limit: a thousand subscriptions under names of a megabyte
// each are a gigabyte. Each bound is far beyond what its use needs.
//
// Event names: what the page subscribes to and emits.
inline constexpr std::size_t max_event_name_bytes = 256;
// Identifiers the page gives the objects it creates: menus, menu items, tray icons.
inline constexpr std::size_t max_identifier_bytes = 256;
// Texts the shell shows for the page and keeps while they show: menu items and their
// accelerators, the tray's title and tooltip, a notification's title and icon.
inline constexpr std::size_t max_shown_text_bytes = 4096;
// A notification's body, which a desktop shows over several lines, and the title of the
// shell's own tray icon (set_tray_title), of which there is only one.
inline constexpr std::size_t max_notification_body_bytes = 65536;
inline constexpr std::size_t max_tray_title_bytes = 65536;

// Nothing when `value` fits `limit` bytes; otherwise the complete rejection text:
//   invalid args `event` for command `event.listen`: the value is 1048576 bytes long, longer than the 256 bytes the
//   shell keeps
Result<Unit> within(std::string_view value, std::size_t limit, std::string_view command, std::string_view key);

// string_argument and optional_string_argument, refusing a value longer than `limit` bytes.
Result<std::string> bounded_string_argument(const Payload& payload, std::string_view command, std::string_view key,
                                            std::size_t limit);
Result<std::optional<std::string>> optional_bounded_string_argument(const Payload& payload, std::string_view command,
                                                                    std::string_view key, std::size_t limit);

}  // namespace dorvatak::dispatch
