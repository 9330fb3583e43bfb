#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvatak::single_instance {

// What a second copy of the program tells the running one: its working directory, two zero
// bytes, then its arguments (program path first) joined by single zero bytes.
struct HandOver {
    std::string working_directory;
    std::vector<std::string> arguments;
};

// A message larger than this is not a hand-over; the reader stops there.
inline constexpr std::size_t max_message_bytes = 1024 * 1024;

// `working_directory` is sent only if it is UTF-8; otherwise the field stays empty.
std::string encode_hand_over(std::string_view working_directory, const std::vector<std::string>& arguments);

// Nothing for an empty message or one without the pair of zero bytes. Texts that are not
// UTF-8 are taken with U+FFFD in place of the bad bytes.
std::optional<HandOver> decode_hand_over(std::string_view message);

}  // namespace dorvatak::single_instance
