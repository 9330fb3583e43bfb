#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "resources/image.hpp"
#include "result.hpp"

namespace dorvatak::desktop {

// Turns encoded images into pixels. Only PNG and JPEG are read, by their own decoders:
// nothing else a page hands over reaches an image library. Every failure is a text that
// completes "invalid args `<key>` for command `<command>`: ".
class ImageCodec {
public:
    virtual ~ImageCodec() = default;

    // Fails for anything but a complete PNG or JPEG image within the size limits of
    // resources::check_image_size.
    virtual Result<resources::RgbaImage> decode(std::span<const std::uint8_t> bytes) = 0;

    // The image file at `path`. The path must name a regular, readable file that holds a PNG
    // or JPEG image; the file is read only to decode it.
    virtual Result<resources::RgbaImage> load(const std::string& path) = 0;
};

}  // namespace dorvatak::desktop
