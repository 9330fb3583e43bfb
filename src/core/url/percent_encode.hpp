#pragma once

#include <string>
#include <string_view>

namespace dorvatak::url {

// The percent-encode sets of the URL standard. Each one contains every byte that is not
// ASCII, so encoding UTF-8 through any of them yields ASCII.
enum class EncodeSet {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
    component,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the UTF-8 bytes of `text`, each byte of the set written as "%XX" (upper-case hex).
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);
void append_percent_encoded(std::string& out, char32_t code_point, EncodeSet set);
std::string percent_encode(std::string_view text, EncodeSet set);

// Byte-wise: "%XX" with two hex digits becomes that byte, anything else stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace dorvatak::url
