#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace dorvatak::url {

// The lexical tokens of a URL-pattern string, as the URL Pattern standard defines them.
enum class TokenType {
    open,    // "{"
    close,   // "}"
    regexp,  // "(...)"; the value is the text between the parentheses
    name,    // ":name"; the value is the name without the colon
    character,
    escaped_character,  // "\x"; the value is the escaped code point
    other_modifier,     // "?" or "+"
    asterisk,
    end,
    invalid_character,
};

struct Token {
    TokenType type = TokenType::invalid_character;
    std::size_t index = 0;  // code-point offset of the token's first code point in the input
    std::string value;      // UTF-8
};

// A strict tokenizer fails on malformed syntax; a lenient one turns it into an
// invalid-character token, which is what the constructor-string parser wants.
enum class TokenizePolicy { strict, lenient };

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

// JavaScript's IdentifierStart (first) or IdentifierPart code points: the code points of a
// ":name" group name.
bool is_valid_name_code_point(char32_t code_point, bool first);

}  // namespace dorvatak::url
