#pragma once

#include <array>
#include <string>
#include <string_view>

#include "result.hpp"
#include "url/pattern_matcher.hpp"
#include "url/url.hpp"

namespace dorvatak::url {

// A URL pattern of the WHATWG URL Pattern standard, built from a constructor string such as
// "https://app.example.com/*". A URL matches when each of its eight components matches the
// pattern's component of the same name; the URL's components come from the URL parser, so
// letter case, IDNA, IPv4 spellings and default ports are already normalised on both sides.
// Groups with a custom regular expression ("/:id(\\d+)") are refused when building.
class UrlPattern {
public:
    enum class Component { protocol, username, password, hostname, port, pathname, search, hash };

    static Result<UrlPattern> parse(std::string_view constructor_string);

    bool matches(const Url& url) const;

    // The normalized pattern string of one component, e.g. "https" or "*".
    const std::string& pattern(Component component) const;
    const std::string& protocol() const { return pattern(Component::protocol); }
    const std::string& username() const { return pattern(Component::username); }
    const std::string& password() const { return pattern(Component::password); }
    const std::string& hostname() const { return pattern(Component::hostname); }
    const std::string& port() const { return pattern(Component::port); }
    const std::string& pathname() const { return pattern(Component::pathname); }
    const std::string& search() const { return pattern(Component::search); }
    const std::string& hash() const { return pattern(Component::hash); }

private:
    friend Result<UrlPattern> parse_remote_grant_pattern(std::string_view text);
    enum class Rule { standard, remote_grant };
    static Result<UrlPattern> build(std::string_view text, Rule rule);

    std::array<std::string, 8> patterns_;
    std::array<PatternMatcher, 8> matchers_;
};

// The pattern of a remote grant: parsed as above, then a search or hash component that is
// empty becomes "*", and a pathname that is empty or exactly "/" becomes "*", so that an
// origin written as "https://host" admits every page of that origin whatever its path,
// query or fragment.
Result<UrlPattern> parse_remote_grant_pattern(std::string_view text);

}  // namespace dorvatak::url
