/*
 * Parses pattern strings into part lists and writes part lists back as pattern strings. The parser
 * walks the strict tokenizer's output once, gathering plain text until a wildcard, a modified
 * group or the end forces it out as a fixed-text part. The generator goes the other way and looks
 * at neighbouring parts, adding braces or escapes where bare text would be parsed differently.
 * Both directions use the same regular expression text for a segment wildcard, which lets the
 * spelled-out form be recognised again.
 */
#include "url/pattern_string.hpp"

#include <algorithm>

#include "url/pattern_tokenizer.hpp"
#include "url/utf8.hpp"

namespace dorvatak::url {

namespace {

constexpr std::string_view full_wildcard_regexp = ".*";

std::string escape_regexp_string(std::string_view input) {
    std::string out;
    for (const char c : input) {
        if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// With delimiter "/" this gives "[^\/]+?". The parser compares against this exact text and the
// generator writes it, so both must keep using this function.
std::string segment_wildcard_regexp(const PatternOptions& options) {
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

const char* modifier_text(Part::Modifier modifier) {
    switch (modifier) {
    case Part::Modifier::zero_or_more: return "*";
    case Part::Modifier::optional: return "?";
    case Part::Modifier::one_or_more: return "+";
    case Part::Modifier::none: return "";
    }
    return "";
}

bool starts_with_name_code_point(std::string_view text) {
    if (text.empty()) return false;
    // Decoded first, because the leading code point may span several bytes.
    const auto code_points = decode_utf8(text);
    return is_valid_name_code_point(code_points.front(), false);
}

bool starts_with_ascii_digit(std::string_view text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

// Holds the state of a single parse; run moves the finished parts out, so an instance is good for
// one call.
class PatternParser {
public:
    PatternParser(std::vector<Token> tokens, const PatternOptions& options, const EncodingCallback& encode)
        : tokens_(std::move(tokens)),
          options_(options),
          encode_(encode),
          segment_wildcard_(segment_wildcard_regexp(options)) {}

    // Each round takes one construct: a wildcard with its optional prefix character, a plain
    // character, a braced group or the end token. The order of the attempts matters, as a
    // character can be judged as prefix or text only after looking at what follows it.
    Result<std::vector<Part>> run() {
        while (index_ < tokens_.size()) {
            const Token* char_token = try_consume(TokenType::character);
            const Token* name_token = try_consume(TokenType::name);
            const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
            if (name_token || regexp_or_wildcard) {
                std::string prefix = char_token ? char_token->value : std::string();
                // Only the configured prefix attaches to a wildcard. With prefix "/", "/:id" gives
                // a part with prefix "/", while in "a:id" the "a" becomes fixed text of its own.
                if (!prefix.empty() && prefix != options_.prefix) {
                    pending_fixed_ += prefix;
                    prefix.clear();
                }
                // Text gathered so far must become a part before the wildcard is added, or the
                // parts would be out of order.
                if (auto flushed = flush_pending_fixed(); !flushed) return failure(flushed.error());
                const Token* modifier = try_consume_modifier();
                if (auto added = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !added) {
                    return failure(added.error());
                }
                continue;
            }
            // The character was already consumed above, so it has to be used here or it would be
            // lost.
            const Token* fixed_token = char_token ? char_token : try_consume(TokenType::escaped_character);
            if (fixed_token) {
                pending_fixed_ += fixed_token->value;
                continue;
            }
            if (try_consume(TokenType::open)) {
                const std::string prefix = consume_text();
                name_token = try_consume(TokenType::name);
                regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
                const std::string suffix = consume_text();
                if (!try_consume(TokenType::close)) return failure("a \"{\" group is not closed");
                const Token* modifier = try_consume_modifier();
                if (auto added = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !added) {
                    return failure(added.error());
                }
                continue;
            }
            // Reached at the end token or at a token that fits nowhere; the last fixed text is
            // emitted here.
            if (auto flushed = flush_pending_fixed(); !flushed) return failure(flushed.error());
            // A failed attempt does not advance index_, so the message names the offending token.
            if (!try_consume(TokenType::end)) return failure("unexpected \"" + tokens_[index_].value + "\"");
        }
        return std::move(parts_);
    }

private:
    static Result<std::vector<Part>> failure(const std::string& text) {
        return Result<std::vector<Part>>::failure(text);
    }

    const Token* try_consume(TokenType type) {
        if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
        return &tokens_[index_++];
    }

    const Token* try_consume_modifier() {
        if (const Token* token = try_consume(TokenType::other_modifier)) return token;
        return try_consume(TokenType::asterisk);
    }

    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* token = try_consume(TokenType::regexp);
        // After a name an asterisk is left alone, so that in ":id*" it is read as the modifier.
        if (!name_token && !token) token = try_consume(TokenType::asterisk);
        return token;
    }

    std::string consume_text() {
        std::string text;
        while (true) {
            const Token* token = try_consume(TokenType::character);
            if (!token) token = try_consume(TokenType::escaped_character);
            if (!token) return text;
            text += token->value;
        }
    }

    // Encodes a whole run of text at once, so the callback sees neighbouring characters together.
    // On failure the pending text stays, and the error ends the parse.
    Result<Unit> flush_pending_fixed() {
        if (pending_fixed_.empty()) return Unit{};
        auto encoded = encode_(pending_fixed_);
        if (!encoded) return Result<Unit>::failure(encoded.error());
        pending_fixed_.clear();
        Part part;
        part.type = Part::Type::fixed_text;
        part.value = std::move(encoded.value());
        parts_.push_back(std::move(part));
        return Unit{};
    }

    Result<Unit> add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                          const std::string& suffix, const Token* modifier_token) {
        auto modifier = Part::Modifier::none;
        if (modifier_token) {
            if (modifier_token->value == "?") modifier = Part::Modifier::optional;
            if (modifier_token->value == "*") modifier = Part::Modifier::zero_or_more;
            if (modifier_token->value == "+") modifier = Part::Modifier::one_or_more;
        }
        // "{text}" without a modifier is just more fixed text.
        if (!name_token && !regexp_or_wildcard && modifier == Part::Modifier::none) {
            // With no wildcard in between, the first consume_text of a group takes all its text,
            // so the suffix is empty and the prefix is everything.
            pending_fixed_ += prefix;
            return Unit{};
        }
        if (auto flushed = flush_pending_fixed(); !flushed) return flushed;
        if (!name_token && !regexp_or_wildcard) {
            // An empty group with a modifier, such as "{}?", adds no part.
            if (prefix.empty()) return Unit{};
            auto encoded = encode_(prefix);
            if (!encoded) return Result<Unit>::failure(encoded.error());
            Part part;
            part.type = Part::Type::fixed_text;
            part.value = std::move(encoded.value());
            part.modifier = modifier;
            parts_.push_back(std::move(part));
            return Unit{};
        }

        Part part;
        part.modifier = modifier;
        if (!regexp_or_wildcard) {
            // A name without its own expression matches one segment.
            part.value = segment_wildcard_;
        } else if (regexp_or_wildcard->type == TokenType::asterisk) {
            part.value = full_wildcard_regexp;
        } else {
            part.value = regexp_or_wildcard->value;
        }
        part.type = Part::Type::regexp;
        // Written-out expressions are folded into the wildcard types: "(.*)" equals "*", and with
        // delimiter "/" the expression "([^\/]+?)" gets the same type as a bare name.
        if (part.value == segment_wildcard_) {
            part.type = Part::Type::segment_wildcard;
            part.value.clear();
        } else if (part.value == full_wildcard_regexp) {
            part.type = Part::Type::full_wildcard;
            part.value.clear();
        }
        if (name_token) {
            part.name = name_token->value;
        } else {
            // Only unnamed groups use up a number: in "*:id(a)" the names are "0", "id" and "1".
            part.name = std::to_string(next_numeric_name_++);
        }
        if (std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == part.name; })) {
            return Result<Unit>::failure("the group name \"" + part.name + "\" is used twice");
        }
        // Prefix and suffix are encoded separately from the surrounding text, and the part is
        // added only once both have succeeded.
        auto encoded_prefix = encode_(prefix);
        if (!encoded_prefix) return Result<Unit>::failure(encoded_prefix.error());
        auto encoded_suffix = encode_(suffix);
        if (!encoded_suffix) return Result<Unit>::failure(encoded_suffix.error());
        part.prefix = std::move(encoded_prefix.value());
        part.suffix = std::move(encoded_suffix.value());
        parts_.push_back(std::move(part));
        return Unit{};
    }

    std::vector<Token> tokens_;
    // This and the callback are references, so both must outlive the parser; parse_pattern_string
    // uses it within one expression.
    const PatternOptions& options_;
    const EncodingCallback& encode_;
    std::string segment_wildcard_;
    std::vector<Part> parts_;
    // Raw text, not yet encoded, that has not become a part.
    std::string pending_fixed_;
    std::size_t index_ = 0;
    unsigned next_numeric_name_ = 0;
};

}  // namespace

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encode) {
    auto tokens = tokenize(decode_utf8(input), TokenizePolicy::strict);
    if (!tokens) return Result<std::vector<Part>>::failure(tokens.error());
    return PatternParser(std::move(tokens.value()), options, encode).run();
}

// Escapes the characters with a meaning in pattern syntax, a different set from that of regular
// expressions: ':' is included here, while '.' and '/' are not.
std::string escape_pattern_string(std::string_view input) {
    std::string out;
    for (const char c : input) {
        if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Treats a part name starting with a digit as one the parser numbered, and leaves it out, since
// parsing the result numbers unnamed groups again.
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
        const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;

        if (part.type == Part::Type::fixed_text) {
            if (part.modifier == Part::Modifier::none) {
                result += escape_pattern_string(part.value);
                continue;
            }
            result += "{" + escape_pattern_string(part.value) + "}" + modifier_text(part.modifier);
            continue;
        }

        const bool custom_name = !starts_with_ascii_digit(part.name);
        // A suffix, or a prefix other than the configured one, can be expressed only inside
        // braces.
        bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        if (!needs_grouping && custom_name && part.type == Part::Type::segment_wildcard &&
            part.modifier == Part::Modifier::none && next && next->prefix.empty() && next->suffix.empty()) {
            // Without braces the next part's first code point would read as more of the name.
            if (next->type == Part::Type::fixed_text) {
                // The name "a" followed by the text "b" must come out as "{:a}b", because ":ab"
                // would be one longer name.
                needs_grouping = starts_with_name_code_point(next->value);
            } else {
                // An unnamed group that follows would be taken as the expression or modifier of
                // this name.
                needs_grouping = starts_with_ascii_digit(next->name);
            }
        }
        // If the fixed text before ends in the prefix character, that character would attach to
        // this wildcard on parsing. With prefix "/", the text "/" and an id without a prefix give
        // "/{:id}".
        if (!needs_grouping && part.prefix.empty() && previous && previous->type == Part::Type::fixed_text &&
            !options.prefix.empty() && !previous->value.empty() && previous->value.back() == options.prefix[0]) {
            needs_grouping = true;
        }

        if (needs_grouping) result += "{";
        result += escape_pattern_string(part.prefix);
        if (custom_name) result += ":" + part.name;
        if (part.type == Part::Type::regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == Part::Type::segment_wildcard && !custom_name) {
            // An unnamed segment wildcard has no short form, so its expression is written out in
            // full.
            result += "(" + segment_wildcard_regexp(options) + ")";
        } else if (part.type == Part::Type::full_wildcard) {
            // An asterisk straight after an unmodified group would be read as that group's
            // modifier. A segment "a" followed by an unnamed full wildcard is therefore written
            // "{:a}(.*)", not "{:a}*".
            const bool bare = !previous || previous->type == Part::Type::fixed_text ||
                              previous->modifier != Part::Modifier::none || needs_grouping || !part.prefix.empty();
            if (!custom_name && bare) {
                result += "*";
            } else {
                result += "(" + std::string(full_wildcard_regexp) + ")";
            }
        }
        // The backslash ends the name: name "a" with suffix "b" gives "{:a\b}", where "{:ab}"
        // would lose the suffix to the name.
        if (part.type == Part::Type::segment_wildcard && custom_name && !part.suffix.empty() &&
            starts_with_name_code_point(part.suffix)) {
            result += "\\";
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        // Follows the closing brace, so that it covers the prefix and suffix as well as the value.
        result += modifier_text(part.modifier);
    }
    return result;
}

}  // namespace dorvatak::url
