#include "single_instance/hand_over_message.hpp"

#include "text/utf8.hpp"

namespace dorvatak::single_instance {

std::string encode_hand_over(std::string_view working_directory, const std::vector<std::string>& arguments,
                             std::string_view launch_token) {
    std::string message;
    if (text::is_valid_utf8(working_directory)) message.append(working_directory);
    message.append(2, '\0');
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) message.push_back('\0');
        message.append(arguments[i]);
    }
    // A token cannot be framed without the program path before it, and the zero byte that
    // ends each argument cannot be part of one. A last argument of the user's own that looks
    // like the token's gets an empty token after it, so that the running copy takes off
    // that one instead. So does a list of one empty argument, which would otherwise read
    // back as no arguments at all.
    if (launch_token.find('\0') != std::string_view::npos) launch_token = {};
    const bool looks_like_token = !arguments.empty() && arguments.back().starts_with(launch_token_prefix);
    const bool lone_empty_argument = arguments.size() == 1 && arguments.front().empty();
    if ((!launch_token.empty() || looks_like_token || lone_empty_argument) && !arguments.empty()) {
        message.push_back('\0');
        message.append(launch_token_prefix);
        message.append(launch_token);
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
    auto& arguments = hand_over.arguments;
    if (arguments.size() >= 2 && arguments.back().starts_with(launch_token_prefix)) {
        hand_over.launch_token = arguments.back().substr(launch_token_prefix.size());
        arguments.pop_back();
    }
    return hand_over;
}

}  // namespace dorvatak::single_instance
