// The single-instance message reader: the running copy decodes whatever bytes a peer on the
// rendezvous socket sent before the connection closed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "single_instance/hand_over_message.hpp"
#include "text/utf8.hpp"

using namespace dorvatak;

namespace {

void check_decoded(std::string_view message) {
    const auto decoded = single_instance::decode_hand_over(message);
    const bool framed = message.find(std::string_view("\0\0", 2)) != std::string_view::npos;
    fuzz::expect(decoded.has_value() == framed, "a message is taken exactly when it has the separator");
    if (!decoded) return;
    fuzz::expect(text::is_valid_utf8(decoded->working_directory), "working directory not UTF-8");
    for (const auto& argument : decoded->arguments) fuzz::expect(text::is_valid_utf8(argument), "argument not UTF-8");
    // Nothing is lost or invented: a message that is UTF-8 already decodes to parts that
    // encode back to it, give or take the empty token below.
    if (text::is_valid_utf8(message)) {
        const std::string encoded =
            single_instance::encode_hand_over(decoded->working_directory, decoded->arguments, decoded->launch_token);
        const auto again = single_instance::decode_hand_over(encoded);
        fuzz::expect(again && again->working_directory == decoded->working_directory &&
                         again->arguments == decoded->arguments && again->launch_token == decoded->launch_token,
                     "decode, encode and decode again changed the parts");
        // Nothing but an empty token at the end is added or dropped on the way: the encoder
        // adds one where the arguments would otherwise read back differently, and drops one
        // that nothing needs.
        const std::string empty_token = std::string(1, '\0') + std::string(single_instance::launch_token_prefix);
        const std::string sent(message);
        fuzz::expect(encoded == sent || encoded == sent + empty_token || encoded + empty_token == sent,
                     "decode then encode changed more than an empty token at the end");
        fuzz::expect(single_instance::encode_hand_over(again->working_directory, again->arguments,
                                                       again->launch_token) == encoded,
                     "encoding a decoded message is not stable");
    }
}

// What a real second copy sends: a directory and arguments without zero bytes (they come
// from C strings), the program path first and never empty.
void check_round_trip(FuzzedDataProvider& input) {
    const auto c_string = [&] {
        std::string text = input.ConsumeRandomLengthString(64);
        std::erase(text, '\0');
        return text;
    };
    const std::string directory = c_string();
    std::vector<std::string> arguments;
    const auto count = input.ConsumeIntegralInRange<std::size_t>(1, 8);
    for (std::size_t i = 0; i < count; ++i) arguments.push_back(c_string());
    if (arguments.front().empty()) arguments.front() = "/usr/bin/dorvatak";
    const std::string token = input.ConsumeBool() ? c_string() : std::string();

    const std::string message = single_instance::encode_hand_over(directory, arguments, token);
    const auto decoded = single_instance::decode_hand_over(message);
    fuzz::expect(decoded.has_value(), "an encoded message does not decode");
    fuzz::expect(decoded->working_directory == (text::is_valid_utf8(directory) ? directory : ""),
                 "the working directory changed");
    fuzz::expect(decoded->arguments.size() == arguments.size(), "the argument count changed");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        fuzz::expect(decoded->arguments[i] == text::to_valid_utf8(arguments[i]), "an argument changed");
    }
    fuzz::expect(decoded->launch_token == text::to_valid_utf8(token), "the launch token changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > single_instance::max_message_bytes) return 0;
    check_decoded(fuzz::as_text(data, size));
    FuzzedDataProvider input(data, size);
    check_round_trip(input);
    return 0;
}
