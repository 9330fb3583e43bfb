#pragma once

#include <string_view>

#include "reply.hpp"
#include "result.hpp"

namespace dorvatak::resources {

// Bytes the page sends inside a JSON object (image pixels, an encoded image): either an
// array of integers from 0 to 255, as Array.from(uint8Array) gives, or the base64 text of
// the bytes (RFC 4648, standard alphabet; the padding may be left out). Failures are
// complete rejection texts:
//   invalid args `rgba` for command `image.new`: invalid type: map, expected an array of bytes or a base64 text
//   invalid args `rgba` for command `image.new`: invalid value: integer `300` at index 2, expected a byte from 0 to 255
//   invalid args `bytes` for command `image.from_bytes`: invalid value: the text is not base64 (a "!" at offset 3)
Result<Bytes> byte_array_argument(const Payload& payload, std::string_view command, std::string_view key);

// Strict base64 decoding as above; the failure names the first offending character.
Result<Bytes> base64_decode(std::string_view text);

}  // namespace dorvatak::resources
