#include "music/base64.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>

namespace dorvatak::music {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 12-bit group maps to two characters, so one lookup does the work of two and three
// input bytes become four characters with two lookups. The table is 8 KiB and stays in the
// first-level cache while a track is encoded.
constexpr std::array<std::array<char, 2>, 4096> pairs = [] {
    std::array<std::array<char, 2>, 4096> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = {alphabet[i >> 6], alphabet[i & 63]};
    }
    return table;
}();

// Six input bytes as the high 48 bits of a 64-bit word, whatever the host's byte order:
// one unaligned load and one byte swap (a byte-by-byte loop is only turned into that at the
// highest optimization level, and runs four times slower otherwise). The caller makes sure
// that the two bytes past the six are still inside the input.
inline std::uint64_t load_big_endian(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

inline void put_pair(char* out, std::uint32_t twelve_bits) { std::memcpy(out, pairs[twelve_bits].data(), 2); }

}  // namespace

void base64_encode(std::span<const std::uint8_t> bytes, std::span<char> out) {
    assert(out.size() == base64_length(bytes.size()));
    const std::uint8_t* in = bytes.data();
    std::size_t left = bytes.size();
    char* to = out.data();

    while (left >= 8) {
        const std::uint64_t word = load_big_endian(in);
        put_pair(to, static_cast<std::uint32_t>(word >> 52));
        put_pair(to + 2, static_cast<std::uint32_t>(word >> 40) & 0xFFF);
        put_pair(to + 4, static_cast<std::uint32_t>(word >> 28) & 0xFFF);
        put_pair(to + 6, static_cast<std::uint32_t>(word >> 16) & 0xFFF);
        in += 6;
        left -= 6;
        to += 8;
    }
    while (left >= 3) {
        const std::uint32_t group = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        put_pair(to, group >> 12);
        put_pair(to + 2, group & 0xFFF);
        in += 3;
        left -= 3;
        to += 4;
    }
    if (left == 0) {
        return;
    }
    const std::uint32_t group = std::uint32_t{in[0]} << 16 | (left == 2 ? std::uint32_t{in[1]} << 8 : 0);
    to[0] = alphabet[group >> 18];
    to[1] = alphabet[(group >> 12) & 63];
    to[2] = left == 2 ? alphabet[(group >> 6) & 63] : '=';
    to[3] = '=';
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string text(base64_length(bytes.size()), '\0');
    base64_encode(bytes, std::span<char>(text.data(), text.size()));
    return text;
}

TextParts base64_parts(std::span<const std::uint8_t> bytes) {
    // Every four characters stand for three bytes, so a part that starts at a multiple of
    // four characters is encoded on its own, from its own three-byte groups.
    return TextParts{base64_length(bytes.size()), 4, [bytes](std::size_t offset, std::span<char> out) {
                         const std::size_t first = offset / 4 * 3;
                         const std::size_t count = std::min(bytes.size() - first, out.size() / 4 * 3);
                         base64_encode(bytes.subspan(first, count), out);
                     }};
}

}  // namespace dorvatak::music
