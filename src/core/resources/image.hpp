#pragma once

#include <cstdint>
#include <vector>

#include "icon.hpp"
#include "result.hpp"

namespace dorvatak::resources {

// Larger images are refused: no window, menu or tray icon shows one, and reading one back
// would cost the page a reply of hundreds of megabytes. 16384 pixels a side, 2^24 pixels
// (4096 x 4096, 64 MiB of RGBA) in all.
inline constexpr std::uint32_t max_image_side = 16384;
inline constexpr std::uint64_t max_image_pixels = std::uint64_t{1} << 24;

// A decoded image: straight-alpha RGBA, rows top to bottom, no padding. Images never change
// once made; everything that shows one shares it.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    Icon icon() const { return Icon{rgba, width, height}; }
};

// Checks a size: each side at least 1 and at most max_image_side, the area at most
// max_image_pixels. The failure says what is wrong, e.g. "the width 0 is not between 1 and
// 16384".
Result<Unit> check_image_size(std::int64_t width, std::int64_t height);

// An image from pixels the page supplied: the size must pass check_image_size and the
// buffer must hold exactly width × height × 4 bytes.
Result<RgbaImage> make_rgba_image(std::vector<std::uint8_t> rgba, std::int64_t width, std::int64_t height);

}  // namespace dorvatak::resources
