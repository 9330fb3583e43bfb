#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "url/pattern_string.hpp"

namespace dorvatak::url {

// Matches whole strings against a part list without regular expressions. It accepts exactly
// the strings that the standard's generated expression ("^...$") accepts, by tracking every
// position the pattern can have reached so far; that is linear per part for wildcards and
// cannot backtrack exponentially. Regexp parts are not supported and must be rejected
// before compiling.
class PatternMatcher {
public:
    static PatternMatcher compile(const std::vector<Part>& parts, const PatternOptions& options);

    bool matches(std::string_view input) const;

private:
    struct Node {
        enum class Kind { literal, segment, any, sequence, optional, star };
        Kind kind = Kind::sequence;
        std::string text;  // the literal, or the segment delimiter (empty: none)
        std::vector<Node> children;
    };
    using Positions = std::vector<char>;

    static Positions advance(const Node& node, std::string_view input, const Positions& from);

    Node root_;
};

}  // namespace dorvatak::url
