#pragma once

#include <cstdint>
#include <span>

#include "core/result.hpp"

namespace dorvatak::resources {

enum class ImageFormat { png, jpeg };

struct ImageHeader {
    ImageFormat format;
    std::uint32_t width;
    std::uint32_t height;
};

// What an encoded image says about itself before anything decodes it: the format by its
// signature and the size from its header (a PNG's IHDR chunk, a JPEG's start-of-frame
// segment). Decoders are only handed bytes that pass this, so a format the shell does not
// take never reaches one, and an image too large to keep is refused before it is expanded.
// Fails with "the bytes are not a PNG or JPEG image" or "the <format> header is cut short".
Result<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes);

}  // namespace dorvatak::resources
