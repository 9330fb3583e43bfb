#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "reply.hpp"

namespace dorvatak::music {

// Characters of the base64 text (RFC 4648 section 4, padded) of `byte_count` bytes:
// 4 * ceil(byte_count / 3).
constexpr std::size_t base64_length(std::size_t byte_count) { return (byte_count + 2) / 3 * 4; }

// Writes the base64 text of `bytes` into `out`, which must hold exactly
// base64_length(bytes.size()) characters: standard alphabet, "=" padding, no line breaks.
void base64_encode(std::span<const std::uint8_t> bytes, std::span<char> out);

// The same text as a string, allocated once at its final length.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The same text, encoded part by part as a transport asks for it. `bytes` must outlive it.
TextParts base64_parts(std::span<const std::uint8_t> bytes);

}  // namespace dorvatak::music
