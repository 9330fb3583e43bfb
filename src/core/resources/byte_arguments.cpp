/*
 * Reads a byte argument of a page call, given as a JSON array of numbers or as base64 text, into
 * one vector. byte_array_argument fetches the member and chooses the path by its JSON type;
 * strings go through base64_decode, which looks characters up in a table built at compile time.
 * Bad input comes back as an error text that tells what was wrong, not as a partial result.
 */
#include "resources/byte_arguments.hpp"

#include <array>

#include "page_calls/arguments/arguments.hpp"

namespace dorvatak::resources {

namespace {

// Both marks are negative, so the decoder's single test for a value below zero also catches an
// equals sign in the middle of the text.
constexpr int invalid = -1;
constexpr int padding = -2;

constexpr std::array<int, 256> base64_values() {
    std::array<int, 256> values{};
    for (auto& v : values) v = invalid;
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The cast matters where char is signed: a byte above 127 would otherwise be a negative index.
    // The lookup in base64_decode does the same.
    for (std::size_t i = 0; i < alphabet.size(); ++i) values[static_cast<unsigned char>(alphabet[i])] = int(i);
    values['='] = padding;
    return values;
}

constexpr auto values = base64_values();

std::string describe_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // A control or non-ASCII byte is given by number, so a newline reads "the byte 10".
    if (byte >= 0x20 && byte < 0x7f) return std::string("a \"") + c + "\"";
    return "the byte " + std::to_string(byte);
}

Result<Bytes> not_base64(std::string_view why) {
    return Result<Bytes>::failure("the text is not base64 (" + std::string(why) + ")");
}

}  // namespace

Result<Bytes> base64_decode(std::string_view text) {
    // Padding may be left out; when it is there, it must complete the last group.
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '=') --end;
    const std::size_t pad = text.size() - end;
    // "QQ==" passes, as does "QQ" without padding, but "QQ=" is refused because its length of 3 is
    // no multiple of 4.
    if (pad > 2 || (pad > 0 && text.size() % 4 != 0)) return not_base64("misplaced padding");
    // A lone character carries 6 bits, too few for a byte.
    if (end % 4 == 1) return not_base64("a truncated last group");

    Bytes bytes;
    bytes.reserve(end / 4 * 3 + 2);
    std::uint32_t group = 0;
    int bits = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const int value = values[static_cast<unsigned char>(text[i])];
        if (value < 0) {
            return not_base64(describe_character(text[i]) + " at offset " + std::to_string(i));
        }
        // Old bits are left to shift out at the top; only the lowest `bits` are still unread. For
        // "QUI" the values are 16, 20 and 8: after 12 bits the byte 65 comes out and 4 bits stay,
        // then 66 comes out and 2 stay.
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>((group >> bits) & 0xff));
        }
    }
    // The bits left over after the last whole byte must be zero, or two texts would decode
    // to the same bytes.
    if (bits > 0 && (group & ((1u << bits) - 1)) != 0) return not_base64("stray bits in the last group");
    return bytes;
}

Result<Bytes> byte_array_argument(const Payload& payload, std::string_view command, std::string_view key) {
    auto member = dispatch::json_argument(payload, command, key);
    if (!member) return Result<Bytes>::failure(member.error());
    const Json& value = *member.value();
    if (value.is_string()) {
        auto decoded = base64_decode(value.get_ref<const std::string&>());
        if (!decoded) {
            return Result<Bytes>::failure(
                dispatch::invalid_args_text(command, key, "invalid value: " + decoded.error()));
        }
        return decoded;
    }
    if (!value.is_array()) {
        return Result<Bytes>::failure(dispatch::invalid_args_text(
            command, key, dispatch::type_mismatch_reason(value, "an array of bytes or a base64 text")));
    }
    Bytes bytes;
    bytes.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const Json& element = value[i];
        // Signed and unsigned integers are each compared in their own type, before any narrowing.
        // 255 passes, 256 and -1 do not, and 7.0 is refused because it is stored as a float.
        const bool in_range = element.is_number_unsigned() ? element.get<std::uint64_t>() <= 255
                              : element.is_number_integer()
                                  ? element.get<std::int64_t>() >= 0 && element.get<std::int64_t>() <= 255
                                  : false;
        if (!in_range) {
            const std::string found = dispatch::describe_value(element);
            // An integer out of range is a wrong value; a float, string or null is a wrong type.
            const std::string reason = element.is_number_integer() ? "invalid value: " : "invalid type: ";
            return Result<Bytes>::failure(dispatch::invalid_args_text(
                command, key, reason + found + " at index " + std::to_string(i) + ", expected a byte from 0 to 255"));
        }
        bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
    }
    return bytes;
}

}  // namespace dorvatak::resources
