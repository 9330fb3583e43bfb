#pragma once

#include "desktop/images.hpp"

namespace dorvatak::gtk {

// PNG and JPEG through GdkPixbuf's own loaders for exactly those two formats.
class PixbufImageCodec final : public desktop::ImageCodec {
public:
    Result<resources::RgbaImage> decode(std::span<const std::uint8_t> bytes) override;
    Result<resources::RgbaImage> load(const std::string& path) override;
};

}  // namespace dorvatak::gtk
