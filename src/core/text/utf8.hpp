#pragma once

#include <string>
#include <string_view>

namespace dorvatak::text {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD, one replacement per maximal
// ill-formed subpart, the way the Encoding standard's UTF-8 decoder does it.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace dorvatak::text
