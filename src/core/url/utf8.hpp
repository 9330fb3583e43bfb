#pragma once

#include <string>
#include <string_view>

namespace dorvatak::url {

// The URL and URL-pattern algorithms walk code points, while the rest of the shell holds
// UTF-8. These convert between the two; a malformed sequence decodes to U+FFFD, one
// replacement for each maximal ill-formed subpart, so every input yields a scalar value string.
std::u32string decode_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

}  // namespace dorvatak::url
