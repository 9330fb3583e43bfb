/*
 * Parses the host of a URL into one normalised value and writes it back as text. A bracketed input
 * goes to the IPv6 parser in either mode; otherwise the mode picks between opaque text and a
 * domain. A domain is percent-decoded, converted to ASCII and only then tested for a numeric
 * ending, which decides between a name and an IPv4 address. Failure at a step ends the parse with
 * nothing, and no other form is tried afterwards.
 */
#include "url/host.hpp"

#include <idn2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace dorvatak::url {

namespace {

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_ascii_hex_digit(char32_t c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The caller must have checked that c is a hex digit; whatever is not 0-9 or a-f is treated as
// A-F.
std::uint32_t hex_digit_value(char32_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool is_forbidden_host_code_point(char32_t c) {
    switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
    }
}

// Adds the remaining control characters, '%' and DEL to the host set. An opaque host may contain
// '%', but a domain has already been decoded, so one left over is refused.
bool is_forbidden_domain_code_point(char32_t c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Returns at least one part, even for empty text, so callers may take back() without a check.
// "1.2." gives "1", "2" and an empty last part.
std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// Any value above 2^32 fails the IPv4 parser whatever part it is in, so numbers saturate
// there instead of growing without bound.
constexpr std::uint64_t ipv4_too_big = std::uint64_t{1} << 33;

// The IPv4 number parser: decimal, "0x" hex or leading-zero octal; "0x" alone is zero.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    unsigned radix = 10;
    // The hex prefix has to be tested before the leading zero, which it also starts with. A lone
    // "0" is too short for either branch and is read as decimal.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char c : input) {
        std::uint32_t digit = 0;
        if (radix == 16 && is_ascii_hex_digit(static_cast<unsigned char>(c))) {
            digit = hex_digit_value(static_cast<unsigned char>(c));
        } else if (c >= '0' && c <= '9' && static_cast<unsigned>(c - '0') < radix) {
            digit = static_cast<std::uint32_t>(c - '0');
        } else {
            return std::nullopt;
        }
        // Once capped at 2^33, the next step is at most 2^33 * 16 + 15, which fits in 64 bits, so
        // long digit strings cannot wrap round to a small value.
        value = std::min(value * radix + digit, ipv4_too_big);
    }
    return value;
}

bool ends_in_a_number(std::string_view input) {
    auto parts = split_on_dots(input);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const auto last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

std::optional<Host> parse_ipv4(std::string_view input) {
    auto parts = split_on_dots(input);
    // One trailing dot is dropped before the parts are counted. An empty part elsewhere, as in
    // "1..2", fails in the number parser.
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const auto part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    // The last number fills all the bytes that the earlier ones leave. "127.1" has two numbers, so
    // the limit is 2^24 and the address is 1 + (127 << 24), or 127.0.0.1. With a single number the
    // limit is 2^32, which a capped value still exceeds.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    Host host;
    host.kind = Host::Kind::ipv4;
    host.ipv4 = static_cast<std::uint32_t>(address);
    return host;
}

// Stores pieces from the left as they are read and notes in compress the index just after a "::".
// Only at the end, when the number of pieces is known, are those after the gap moved to the
// right-hand end.
std::optional<Host> parse_ipv6(std::u32string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0; };
    const auto eof = [&] { return p >= input.size(); };

    if (at(p) == ':' && !eof()) {
        // A leading colon is valid only as the first half of "::".
        if (at(p + 1) != ':' || p + 1 >= input.size()) return std::nullopt;
        p += 2;
        // The "::" takes up a slot of its own, so it stands for at least one zero piece.
        compress = ++piece_index;
    }
    while (!eof()) {
        if (piece_index == 8) return std::nullopt;
        // The colon that follows a piece is consumed along with that piece, so one found here is
        // the second half of "::". A second "::" is refused, because the lengths of two gaps could
        // not be told apart.
        if (input[p] == ':') {
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece_index;
            continue;
        }
        std::uint32_t value = 0;
        std::size_t length = 0;
        // Stops after four digits; a fifth is neither a colon nor a dot and is refused below.
        while (length < 4 && !eof() && is_ascii_hex_digit(input[p])) {
            value = value * 0x10 + hex_digit_value(input[p]);
            ++p;
            ++length;
        }
        if (!eof() && input[p] == '.') {
            if (length == 0) return std::nullopt;
            // The digits just read were the first decimal number of an embedded IPv4 address, so
            // they are read again in base ten. That address fills two pieces, hence the limit of 6
            // on the index.
            p -= length;
            if (piece_index > 6) return std::nullopt;
            int numbers_seen = 0;
            while (!eof()) {
                std::optional<std::uint32_t> ipv4_piece;
                if (numbers_seen > 0) {
                    if (input[p] != '.' || numbers_seen >= 4) return std::nullopt;
                    ++p;
                }
                if (eof() || !is_ascii_digit(input[p])) return std::nullopt;
                while (!eof() && is_ascii_digit(input[p])) {
                    const std::uint32_t number = input[p] - '0';
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        // A digit after a leading zero is refused, so "01" is invalid while "0" is
                        // accepted.
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++p;
                }
                // Two decimal numbers share one piece: 1 and then 2 give 1 * 256 + 2 = 0x0102. The
                // index therefore advances after the second and fourth numbers.
                address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (!eof() && input[p] == ':') {
            ++p;
            // A single colon at the very end is invalid; in "1::" a second one still follows at
            // this point.
            if (eof()) return std::nullopt;
        } else if (!eof()) {
            return std::nullopt;
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // For "1::2", compress is 2 and piece_index is 3, so there is one swap: address[2] goes to
        // address[7], and the zeros between stay in place.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return std::nullopt;
    }
    Host host;
    host.kind = Host::Kind::ipv6;
    host.ipv6 = address;
    return host;
}

// Unlike a domain, an empty opaque host is a success, with a kind of its own. '%' is not among the
// forbidden characters, so percent-escapes already in the input pass this check.
std::optional<Host> parse_opaque_host(std::u32string_view input) {
    if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point)) return std::nullopt;
    Host host;
    host.kind = input.empty() ? Host::Kind::empty : Host::Kind::opaque;
    for (const char32_t c : input) append_percent_encoded(host.text, c, EncodeSet::c0_control);
    return host;
}

// The longest run of two or more zero pieces, the first one when runs tie.
std::optional<std::size_t> compressed_piece_index(const std::array<std::uint16_t, 8>& address) {
    std::optional<std::size_t> longest_index;
    // Starting at 1 keeps a single zero from being compressed, and the strict comparisons below
    // let the first of two equal runs win.
    std::size_t longest_size = 1;
    std::optional<std::size_t> found_index;
    std::size_t found_size = 0;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (address[i] != 0) {
            if (found_size > longest_size) {
                longest_index = found_index;
                longest_size = found_size;
            }
            found_index.reset();
            found_size = 0;
            continue;
        }
        if (!found_index) found_index = i;
        ++found_size;
    }
    // A run that reaches the last piece is closed by no non-zero piece, so it is compared here.
    if (found_size > longest_size) return found_index;
    return longest_index;
}

// Releases a C allocation with std::free, where the default deleter of unique_ptr would use
// delete.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

std::string Host::serialize() const {
    switch (kind) {
    case Kind::ipv4: {
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += std::to_string((ipv4 >> shift) & 0xFF);
            if (shift != 0) out.push_back('.');
        }
        return out;
    }
    case Kind::ipv6: {
        static constexpr char digits[] = "0123456789abcdef";
        std::string out = "[";
        const auto compress = compressed_piece_index(ipv6);
        bool ignore_zero = false;
        for (std::size_t i = 0; i < ipv6.size(); ++i) {
            if (ignore_zero && ipv6[i] == 0) continue;
            ignore_zero = false;
            if (compress == i) {
                // After an earlier piece one colon is already written, so one more completes the
                // "::"; at index 0 both are needed. With 1, six zeros and 2 the output grows as
                // "1:", "1::", "1::2".
                out += i == 0 ? "::" : ":";
                ignore_zero = true;
                continue;
            }
            std::string piece;
            // Drops leading zeros but still writes one "0" for a zero piece, because the loop runs
            // until piece holds a digit.
            for (std::uint32_t v = ipv6[i]; v != 0 || piece.empty(); v >>= 4) {
                piece.insert(piece.begin(), digits[v & 0xF]);
            }
            out += piece;
            if (i != 7) out.push_back(':');
        }
        out.push_back(']');
        return out;
    }
    case Kind::domain:
    case Kind::opaque:
    case Kind::empty: return text;
    }
    return text;
}

std::optional<std::string> domain_to_ascii(std::u32string_view domain) {
    std::string result;
    const bool ascii = std::all_of(domain.begin(), domain.end(), [](char32_t c) { return c < 0x80; });
    if (ascii) {
        // ASCII names are taken as they are, only lower-cased, whatever UTS #46 would say
        // of them; that is what browsers do and what keeps "xn--" labels stable.
        for (const char32_t c : domain) result.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    } else {
        char* raw = nullptr;
        const std::string utf8 = encode_utf8(domain);
        const int status = idn2_to_ascii_8z(utf8.c_str(), &raw, IDN2_NONTRANSITIONAL);
        // Takes ownership before the status is checked, so the early return releases the buffer
        // too.
        const std::unique_ptr<char, FreeDeleter> owned(raw);
        if (status != IDN2_OK || !raw) return std::nullopt;
        result = raw;
    }
    if (result.empty()) return std::nullopt;
    const auto forbidden = [](char c) { return is_forbidden_domain_code_point(static_cast<unsigned char>(c)); };
    // Tested on the result, so that characters produced by conversion or by percent-decoding are
    // covered: "a%2Fb" arrives here as "a/b" and is refused.
    if (std::any_of(result.begin(), result.end(), forbidden)) return std::nullopt;
    return result;
}

std::optional<Host> parse_host(std::u32string_view input, HostParsing parsing) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return std::nullopt;
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    if (parsing == HostParsing::opaque) return parse_opaque_host(input);
    if (input.empty()) return std::nullopt;

    // Escapes stand for bytes, not code points, so the input is turned into UTF-8, decoded as
    // bytes and only then read as text. "%C3%A9" thus becomes the single character U+00E9.
    const std::u32string domain = decode_utf8(percent_decode(encode_utf8(input)));
    auto ascii = domain_to_ascii(domain);
    if (!ascii) return std::nullopt;
    if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
    Host host;
    host.kind = Host::Kind::domain;
    host.text = std::move(*ascii);
    return host;
}

}  // namespace dorvatak::url
