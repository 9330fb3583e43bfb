#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvatak::url {

// A URL's host as the URL standard models it. Two hosts are the same host exactly when their
// serializations are equal, which is why the parser normalises every form (letter case,
// IDNA, the many IPv4 spellings, IPv6 compression) before anything compares them.
struct Host {
    enum class Kind { domain, ipv4, ipv6, opaque, empty };

    Kind kind = Kind::empty;
    std::string text;  // the ASCII domain or the opaque host; empty otherwise
    std::uint32_t ipv4 = 0;
    std::array<std::uint16_t, 8> ipv6{};

    // Dotted decimal for IPv4, "[...]" in canonical compressed form for IPv6, the text otherwise.
    std::string serialize() const;
    bool operator==(const Host&) const = default;
};

enum class HostParsing { special, opaque };

// The host parser: `input` is the host as it appears in the URL, percent-escapes included.
// For special schemes the domain is percent-decoded and passed through UTS #46 processing;
// a name that ends in a number must be a valid IPv4 address. Nothing on failure.
std::optional<Host> parse_host(std::u32string_view input, HostParsing parsing);

// The domain-to-ASCII step alone, for a decoded domain: ASCII input is only lower-cased,
// anything else goes through libidn2's non-transitional processing. Nothing on failure.
std::optional<std::string> domain_to_ascii(std::u32string_view domain);

}  // namespace dorvatak::url
