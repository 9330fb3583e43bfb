#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace dorvatak::url {

// One piece of a parsed component pattern: fixed text, or one matching group with an
// optional fixed prefix and suffix, and a modifier.
struct Part {
    enum class Type { fixed_text, regexp, segment_wildcard, full_wildcard };
    enum class Modifier { none, optional, zero_or_more, one_or_more };

    Type type = Type::fixed_text;
    std::string value;  // the fixed text, or the regular expression of a regexp group
    Modifier modifier = Modifier::none;
    std::string name;
    std::string prefix;
    std::string suffix;
};

// How a component's patterns behave: a ":name" group stops at the delimiter ("/" in the
// pathname, "." in the hostname), and a group directly after the prefix ("/" in the
// pathname) takes that prefix along when it is optional or repeated. Each is one ASCII
// code point or empty.
struct PatternOptions {
    std::string delimiter;
    std::string prefix;
};

// Validates and canonicalizes one piece of fixed text of a component.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encode);

// The normalized pattern string of a part list.
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

// Backslash-escapes what would otherwise be pattern syntax, so that `input` matches itself.
std::string escape_pattern_string(std::string_view input);

}  // namespace dorvatak::url
