/*
 * Finds well-formed UTF-8 sequences one at a time and builds both a check and a repair on that
 * step. The check stops at the first ill-formed sequence; the repair runs the check first, then
 * walks the bytes again only if it failed.
 */
#include "text/utf8.hpp"

#include <cstdint>

namespace dorvatak::text {

namespace {

// Length of the well-formed sequence at `i`, or 0 when the bytes there start an ill-formed
// one; `consumed` then tells how many bytes the maximal ill-formed subpart spans.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& consumed) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    consumed = 1;
    if (b0 < 0x80) return 1;
    std::size_t need;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        // Narrowed second-byte ranges refuse overlong forms after E0 and F0, surrogates after ED
        // and values above U+10FFFF after F4.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return 0;
        const std::uint8_t b = byte(i + k);
        if (b < lo || b > hi) return 0;
        // The narrowed range holds for the second byte alone.
        lo = 0x80;
        hi = 0xBF;
        // For E2 82 41, 82 is accepted and consumed becomes 2; 41 then fails, so one replacement
        // covers E2 82 and scanning resumes at 41.
        consumed = k + 1;
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t consumed;
        const std::size_t n = sequence_length(bytes, i, consumed);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string to_valid_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t consumed;
        const std::size_t n = sequence_length(bytes, i, consumed);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += consumed;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace dorvatak::text
