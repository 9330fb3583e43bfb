#pragma once

#include <string>
#include <string_view>

#include "reply.hpp"
#include "result.hpp"

namespace dorvatak::music {

// The base64 text (RFC 4648, standard alphabet, padded, no line breaks) of the built-in track
// named exactly `name`, or the failure text "bilinmeyen parça" for any other name.
Result<std::string> klasik_file(std::string_view name);

// The same text, encoded from the executable's data part by part as the transport writes it.
Result<TextParts> klasik_text(std::string_view name);

}  // namespace dorvatak::music
