/*
 * Splits a URL pattern, given as code points, into tokens in one left-to-right pass. The main loop
 * reads the code point at the start of the next token, picks the token kind from it and passes the
 * token's extent to add(), which stores it and moves the start past it. Malformed syntax goes
 * through error(), where the policy decides between giving up and recording one invalid token
 * before carrying on. A successful pass finishes with an end token.
 */
#include "url/pattern_tokenizer.hpp"

#include <unicode/uchar.h>

#include "url/utf8.hpp"

namespace dorvatak::url {

namespace {

class Tokenizer {
public:
    Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    // Works once per object, because it moves the tokens out. Each branch advances index_ before
    // it continues, which is what brings the loop to an end.
    Result<std::vector<Token>> run() {
        const std::size_t length = input_.size();
        while (index_ < length) {
            seek(index_);
            if (code_point_ == '*') {
                add_default(TokenType::asterisk);
                continue;
            }
            if (code_point_ == '+' || code_point_ == '?') {
                add_default(TokenType::other_modifier);
                continue;
            }
            if (code_point_ == '\\') {
                // Has to come before next(), which would read past the input here.
                if (index_ == length - 1) {
                    if (!error(next_index_, index_)) return failure("a pattern may not end in a backslash");
                    continue;
                }
                const std::size_t escaped_index = next_index_;
                next();
                add(TokenType::escaped_character, next_index_, escaped_index);
                continue;
            }
            if (code_point_ == '{') {
                add_default(TokenType::open);
                continue;
            }
            if (code_point_ == '}') {
                add_default(TokenType::close);
                continue;
            }
            if (code_point_ == ':') {
                // For ":id/" at offset 0 the scan stops at "/", giving index 0, value "id" and
                // index_ 3. Looking at "/" has already moved next_index_, so name_position marks
                // the end instead.
                std::size_t name_position = next_index_;
                const std::size_t name_start = name_position;
                while (name_position < length) {
                    seek(name_position);
                    if (!is_valid_name_code_point(code_point_, name_position == name_start)) break;
                    name_position = next_index_;
                }
                if (name_position <= name_start) {
                    if (!error(name_start, index_)) return failure("a \":\" must be followed by a group name");
                    continue;
                }
                add(TokenType::name, name_position, name_start);
                continue;
            }
            if (code_point_ == '(') {
                if (!regexp()) return failure("malformed regular expression group");
                continue;
            }
            add_default(TokenType::character);
        }
        add(TokenType::end, index_, index_);
        return std::move(tokens_);
    }

private:
    static Result<std::vector<Token>> failure(const char* text) { return Result<std::vector<Token>>::failure(text); }

    // Does no bounds check: callers make sure that next_index_ is inside the input.
    void next() {
        code_point_ = input_[next_index_];
        ++next_index_;
    }

    void seek(std::size_t index) {
        next_index_ = index;
        next();
    }

    // The token's index is where its syntax starts and value_position is where its text starts;
    // for ":name" and "(...)" these differ by one.
    void add(TokenType type, std::size_t next_position, std::size_t value_position, std::size_t value_length) {
        Token token;
        token.type = type;
        token.index = index_;
        token.value = encode_utf8(input_.substr(value_position, value_length));
        tokens_.push_back(std::move(token));
        index_ = next_position;
    }

    void add(TokenType type, std::size_t next_position, std::size_t value_position) {
        add(type, next_position, value_position, next_position - value_position);
    }

    void add_default(TokenType type) { add(type, next_index_, index_); }

    // False when the policy is strict and the whole tokenization fails.
    bool error(std::size_t next_position, std::size_t value_position) {
        if (policy_ == TokenizePolicy::strict) return false;
        add(TokenType::invalid_character, next_position, value_position);
        return true;
    }

    // A "(...)" group. Returns false only when a strict tokenizer must fail.
    bool regexp() {
        const std::size_t length = input_.size();
        std::size_t depth = 1;
        std::size_t position = next_index_;
        const std::size_t start = position;
        while (position < length) {
            seek(position);
            if (code_point_ >= 0x80) return error(start, index_);
            if (position == start && code_point_ == '?') return error(start, index_);
            if (code_point_ == '\\') {
                if (position == length - 1) return error(start, index_);
                // Steps over the escaped code point, so "\)" does not close the group.
                next();
                if (code_point_ >= 0x80) return error(start, index_);
                position = next_index_;
                continue;
            }
            if (code_point_ == ')') {
                --depth;
                if (depth == 0) {
                    position = next_index_;
                    break;
                }
            } else if (code_point_ == '(') {
                ++depth;
                if (position == length - 1) return error(start, index_);
                const std::size_t temporary = next_index_;
                next();
                // A nested group must open with "(?", so "((a))" is refused and "((?:a))" is
                // accepted.
                if (code_point_ != '?') return error(start, index_);
                // Undoes the one-code-point lookahead, so the loop still examines the "?" itself.
                next_index_ = temporary;
            }
            position = next_index_;
        }
        if (depth != 0) return error(start, index_);
        const std::size_t regexp_length = position - start - 1;
        if (regexp_length == 0) return error(start, index_);
        add(TokenType::regexp, position, start, regexp_length);
        return true;
    }

    std::u32string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    // One past the code point last read, which can run ahead of index_ while a token is being
    // scanned.
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
};

}  // namespace

bool is_valid_name_code_point(char32_t c, bool first) {
    if (c == '$' || c == '_') return true;
    const auto code_point = static_cast<UChar32>(c);
    if (first) return u_hasBinaryProperty(code_point, UCHAR_ID_START);
    // The zero-width non-joiner and joiner may continue a name but not start one.
    return c == 0x200C || c == 0x200D || u_hasBinaryProperty(code_point, UCHAR_ID_CONTINUE);
}

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

}  // namespace dorvatak::url
