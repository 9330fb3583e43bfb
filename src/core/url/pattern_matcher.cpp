/*
 * Compiles a part list into a tree of nodes and matches a string by pushing sets of positions
 * through it. Each node takes the positions where it may start and returns those where it may end,
 * so alternatives are carried along together and never retried. Compiling expands modifiers and
 * the text around a wildcard into sequence, optional and star nodes, which leaves matching with
 * six node kinds to handle. A string matches when its end is among the root's final positions.
 */
#include "url/pattern_matcher.hpp"

#include <algorithm>
#include <utility>

namespace dorvatak::url {

PatternMatcher PatternMatcher::compile(const std::vector<Part>& parts, const PatternOptions& options) {
    using Kind = Node::Kind;
    const auto literal = [](std::string text) {
        Node node;
        node.kind = Kind::literal;
        node.text = std::move(text);
        return node;
    };
    const auto group = [](Kind kind, std::vector<Node> children) {
        Node node;
        node.kind = kind;
        node.children = std::move(children);
        return node;
    };
    // "x?", "x*" and "x+" of the generated expression; "x+" is "x" followed by "x*".
    const auto modified = [&](Node node, Part::Modifier modifier) {
        switch (modifier) {
        case Part::Modifier::none: return node;
        case Part::Modifier::optional: return group(Kind::optional, {std::move(node)});
        case Part::Modifier::zero_or_more: return group(Kind::star, {std::move(node)});
        case Part::Modifier::one_or_more: {
            // The star gets a copy, because the original is moved into the sequence on the next
            // line.
            Node repeated = group(Kind::star, {node});
            return group(Kind::sequence, {std::move(node), std::move(repeated)});
        }
        }
        return node;
    };

    PatternMatcher matcher;
    matcher.root_.kind = Kind::sequence;
    for (const Part& part : parts) {
        if (part.type == Part::Type::fixed_text) {
            matcher.root_.children.push_back(modified(literal(part.value), part.modifier));
            continue;
        }
        Node value;
        if (part.type == Part::Type::segment_wildcard) {
            value.kind = Kind::segment;
            // An empty delimiter leaves the segment unrestricted, as the matching step tests for
            // that.
            value.text = options.delimiter;
        } else {
            value.kind = Kind::any;
        }
        if (part.prefix.empty() && part.suffix.empty()) {
            matcher.root_.children.push_back(modified(std::move(value), part.modifier));
            continue;
        }
        if (part.modifier == Part::Modifier::none || part.modifier == Part::Modifier::optional) {
            // Prefix and suffix belong inside the modifier: with "{/:id}?" the slash and the value
            // are present or absent together.
            Node framed = group(Kind::sequence, {literal(part.prefix), std::move(value), literal(part.suffix)});
            matcher.root_.children.push_back(modified(std::move(framed), part.modifier));
            continue;
        }
        // prefix value (suffix prefix value)* suffix: the separators sit between repetitions.
        Node again = group(Kind::sequence, {literal(part.suffix + part.prefix), value});
        // For prefix "/", no suffix and "+", this is "/" value ("/" value)*, so "/a/b" passes with
        // one repetition.
        Node repeated = group(
            Kind::sequence, {literal(part.prefix), value, group(Kind::star, {std::move(again)}), literal(part.suffix)});
        if (part.modifier == Part::Modifier::zero_or_more) repeated = group(Kind::optional, {std::move(repeated)});
        matcher.root_.children.push_back(std::move(repeated));
    }
    return matcher;
}

// A flag at index p means that the first p bytes can have been consumed. There are n + 1 flags
// because the end of the input is a position too.
PatternMatcher::Positions PatternMatcher::advance(const Node& node, std::string_view input, const Positions& from) {
    const std::size_t n = input.size();
    Positions to(n + 1, 0);
    switch (node.kind) {
    case Node::Kind::literal:
        // An empty literal, as made from an empty prefix or suffix, passes each position through
        // unchanged.
        for (std::size_t p = 0; p + node.text.size() <= n; ++p) {
            if (from[p] && input.compare(p, node.text.size(), node.text) == 0) to[p + node.text.size()] = 1;
        }
        return to;

    case Node::Kind::segment: {
        // One or more code points other than the delimiter.
        bool active = false;
        // Starts at 1 because a segment needs at least one byte. From position 0 in "ab/c" it
        // reaches 1 and 2; the slash clears active, and 4 is not reached from there.
        for (std::size_t q = 1; q <= n; ++q) {
            const bool delimiter = !node.text.empty() && input[q - 1] == node.text[0];
            active = !delimiter && (active || from[q - 1]);
            to[q] = active;
        }
        return to;
    }

    case Node::Kind::any: {
        // ".*": any run that crosses no line terminator, as "." in a JavaScript expression.
        bool active = false;
        for (std::size_t q = 0; q <= n; ++q) {
            if (q > 0 && (input[q - 1] == '\n' || input[q - 1] == '\r')) active = false;
            // Done after the line-terminator test, so a start position just behind a line break
            // still begins a new run. The starting position itself is also reached, as the run may
            // be empty.
            active = active || from[q];
            to[q] = active;
        }
        return to;
    }

    case Node::Kind::sequence: {
        Positions current = from;
        for (const Node& child : node.children) {
            current = advance(child, input, current);
            // With no position left, the later children cannot match, so the empty set is returned
            // at once.
            if (std::none_of(current.begin(), current.end(), [](char c) { return c != 0; })) break;
        }
        return current;
    }

    case Node::Kind::optional:
        to = advance(node.children.front(), input, from);
        // Skipping the child is allowed, so the starting positions stay reachable.
        for (std::size_t i = 0; i <= n; ++i) to[i] = to[i] || from[i];
        return to;

    case Node::Kind::star: {
        to = from;
        Positions frontier = from;
        while (true) {
            const Positions reached = advance(node.children.front(), input, frontier);
            bool grew = false;
            // The next round starts only from positions that are new in this one. A position
            // enters the frontier through growth at most once, so the loop ends even when the
            // child can match empty text.
            std::fill(frontier.begin(), frontier.end(), 0);
            for (std::size_t i = 0; i <= n; ++i) {
                if (reached[i] && !to[i]) {
                    to[i] = 1;
                    frontier[i] = 1;
                    grew = true;
                }
            }
            if (!grew) return to;
        }
    }
    }
    return to;
}

bool PatternMatcher::matches(std::string_view input) const {
    Positions start(input.size() + 1, 0);
    start[0] = 1;
    // Only the position after the last byte counts, so a pattern that matches just the beginning
    // of the input is refused.
    return advance(root_, input, start)[input.size()] != 0;
}

}  // namespace dorvatak::url
