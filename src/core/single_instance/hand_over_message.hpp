#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvatak::single_instance {

// What a second copy of the program tells the running one: its working directory, two zero
// bytes, then its arguments (program path first) joined by single zero bytes. The startup
// id of the second copy's launch, when it has one, travels as one more argument at the end,
// written `launch_token_prefix` then the id; the running copy takes it off before anything
// reads the arguments, and a copy that ignores arguments is not disturbed by it.
struct HandOver {
    std::string working_directory;
    std::vector<std::string> arguments;  // without the launch token's argument
    std::string launch_token;            // empty when the launch had none
};

// Starts with a control character, which no launcher puts into a real argument.
inline constexpr std::string_view launch_token_prefix = "\x01launch-token=";

// A message larger than this is not a hand-over; the reader stops there.
inline constexpr std::size_t max_message_bytes = 1024 * 1024;

// `working_directory` is sent only if it is UTF-8; otherwise the field stays empty. An empty
// `launch_token` adds no argument, unless the last argument itself starts like one or the
// only argument is empty.
std::string encode_hand_over(std::string_view working_directory, const std::vector<std::string>& arguments,
                             std::string_view launch_token = {});

// Nothing for an empty message or one without the pair of zero bytes. Texts that are not
// UTF-8 are taken with U+FFFD in place of the bad bytes. Only the last argument can be the
// launch token's, and only when something follows the program path.
std::optional<HandOver> decode_hand_over(std::string_view message);

}  // namespace dorvatak::single_instance
