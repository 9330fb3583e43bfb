#pragma once

#include <cstdint>
#include <span>

#include "result.hpp"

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

// Whether the image is whole, judged by its structure. Decoders forgive a great deal (a PNG
// whose data is cut off or garbled comes out as an image all the same, a JPEG without its end
// as grey), so the shell checks first: a PNG's chunks must all be there, each with its
// checksum right, from IHDR through IDAT to IEND; a JPEG must end with its end-of-image
// marker. Fails with "the PNG image is damaged: …", "the JPEG image is cut short" and the like.
Result<Unit> check_image_integrity(std::span<const std::uint8_t> bytes, ImageFormat format);

}  // namespace dorvatak::resources
