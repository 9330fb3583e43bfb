/*
 * Converts between UTF-8 bytes and code points in a single pass each way. Decoding has no failure
 * result: a malformed sequence becomes a replacement character and reading resumes at the byte
 * that broke it. Encoding builds on append_utf8, which picks one to four bytes by the size of the
 * code point.
 */
#include "url/utf8.hpp"

#include <cstdint>

namespace dorvatak::url {

namespace {

constexpr char32_t replacement = 0xFFFD;

}  // namespace

std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    // Each code point takes at least one byte, so this is room enough for the whole result.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The lead byte fixes the length and the range that the first continuation byte
        // may take; that range is what rules out overlong forms and surrogates.
        std::size_t needed = 0;
        std::uint8_t lower = 0x80;
        std::uint8_t upper = 0xBF;
        char32_t value = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            value = lead & 0x0Fu;
            // E0 followed by less than A0 would spell a value below 0x800, which two bytes already
            // hold; ED followed by more than 9F would reach D800.
            if (lead == 0xE0) lower = 0xA0;
            if (lead == 0xED) upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            value = lead & 0x07u;
            if (lead == 0xF0) lower = 0x90;
            // F4 90 would already be 0x110000, past the last code point.
            if (lead == 0xF4) upper = 0x8F;
        } else {
            // A stray continuation byte, C0, C1 or anything from F5 up cannot start a sequence.
            out.push_back(replacement);
            ++i;
            continue;
        }
        ++i;
        bool complete = true;
        for (std::size_t k = 0; k < needed; ++k) {
            if (i >= bytes.size()) {
                complete = false;
                break;
            }
            const auto next = static_cast<std::uint8_t>(bytes[i]);
            if (next < lower || next > upper) {
                // The byte is not consumed, so it is decoded afresh as a lead: E2 82 41 gives
                // U+FFFD and then "A".
                complete = false;
                break;
            }
            // Only the first continuation byte has a narrowed range.
            lower = 0x80;
            upper = 0xBF;
            // For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
            value = (value << 6) | (next & 0x3Fu);
            ++i;
        }
        out.push_back(complete ? value : replacement);
    }
    return out;
}

// Expects a scalar value; the range is not checked here.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encode_utf8(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (const char32_t cp : code_points) append_utf8(out, cp);
    return out;
}

}  // namespace dorvatak::url
