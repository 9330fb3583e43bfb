#include "core/single_instance/hand_over_message.hpp"

#include "core/text/utf8.hpp"

namespace dorvatak::single_instance {

std::string encode_hand_over(std::string_view working_directory, const std::vector<std::string>& arguments) {
    std::string message;
    if (text::is_valid_utf8(working_directory)) message.append(working_directory);
    message.append(2, '\0');
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) message.push_back('\0');
        message.append(arguments[i]);
    }
    return message;
}

std::optional<HandOver> decode_hand_over(std::string_view message) {
    const auto separator = message.find(std::string_view("\0\0", 2));
    if (message.empty() || separator == std::string_view::npos) return std::nullopt;
    HandOver hand_over;
    hand_over.working_directory = text::to_valid_utf8(message.substr(0, separator));
    std::string_view rest = message.substr(separator + 2);
    if (rest.empty()) return hand_over;
    while (true) {
        const auto end = rest.find('\0');
        hand_over.arguments.push_back(text::to_valid_utf8(rest.substr(0, end)));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return hand_over;
}

}  // namespace dorvatak::single_instance
