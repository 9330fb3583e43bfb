/*
 * Writes chosen bytes as "%XX" and reads such escapes back. The encoding functions all end in one
 * byte loop that asks in_encode_set() about each byte; a code point is turned into UTF-8 first.
 * "%" is only in the component set, so the other sets leave an existing "%20" alone, while
 * component makes it "%2520".
 */
#include "url/percent_encode.hpp"

#include "url/utf8.hpp"

namespace dorvatak::url {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool in_encode_set(unsigned char b, EncodeSet set) {
    // The sets nest: each one below adds its bytes to the one it falls through to.
    switch (set) {
    case EncodeSet::component:
        if ((b >= '$' && b <= '&') || b == '+' || b == ',') return true;
        [[fallthrough]];
    case EncodeSet::userinfo:
        if (b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= ']') || b == '|') return true;
        [[fallthrough]];
    case EncodeSet::path:
        if (b == '?' || b == '^' || b == '`' || b == '{' || b == '}') return true;
        [[fallthrough]];
    case EncodeSet::query:
        if (b == ' ' || b == '"' || b == '#' || b == '<' || b == '>') return true;
        return b < 0x20 || b > 0x7E;
    // Stays outside the chain, because its apostrophe must not leak into the path, userinfo and
    // component sets.
    case EncodeSet::special_query:
        if (b == '\'') return true;
        return in_encode_set(b, EncodeSet::query);
    case EncodeSet::fragment:
        if (b == ' ' || b == '"' || b == '<' || b == '>' || b == '`') return true;
        [[fallthrough]];
    case EncodeSet::c0_control: return b < 0x20 || b > 0x7E;
    }
    return true;
}

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (const char c : text) {
        // A plain char may be negative, which would break the range tests and the digit lookup.
        const auto b = static_cast<unsigned char>(c);
        if (!in_encode_set(b, set)) {
            out.push_back(c);
            continue;
        }
        out.push_back('%');
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
}

void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set) {
    std::string bytes;
    append_utf8(bytes, code_point);
    append_percent_encoded(out, bytes, set);
}

std::string percent_encode(std::string_view text, EncodeSet set) {
    std::string out;
    out.reserve(text.size());
    append_percent_encoded(out, text, set);
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist, so a trailing "%4" is copied as it stands.
        const bool escape = text[i] == '%' && i + 2 < text.size();
        const int high = escape ? hex_value(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
        // Only the "%" is copied and scanning resumes right after it, so "%%41" becomes "%A".
        if (low < 0) {
            out.push_back(text[i]);
            continue;
        }
        // For "%41" this is 4 * 16 + 1 = 65, the letter "A". Output is not decoded again: "%2541"
        // gives "%41".
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

}  // namespace dorvatak::url
