/*
 * Decides whether an image size is acceptable and turns supplied pixels into an RgbaImage.
 * Construction runs the size check first and compares the buffer length second, so an image it
 * returns has both sides in range and exactly four bytes for each pixel.
 */
#include "resources/image.hpp"

#include <string>

namespace dorvatak::resources {

namespace {

// The value is compared as a signed 64-bit number, so a negative side, or one too large for 32
// bits, is refused before anything narrows it.
Result<Unit> check_side(std::string_view name, std::int64_t value) {
    if (value >= 1 && value <= std::int64_t{max_image_side}) return Unit{};
    std::string text = "the ";
    text.append(name).append(" ").append(std::to_string(value)).append(" is not between 1 and ");
    text.append(std::to_string(max_image_side));
    return Result<Unit>::failure(std::move(text));
}

}  // namespace

Result<Unit> check_image_size(std::int64_t width, std::int64_t height) {
    if (auto ok = check_side("width", width); !ok) return ok;
    if (auto ok = check_side("height", height); !ok) return ok;
    // Both sides are at most 16384 here, so the product stays within 2^28 and cannot wrap. 16384 x
    // 1024 is exactly the limit and passes; 16384 x 1025 fails.
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > max_image_pixels) {
        return Result<Unit>::failure("the image of " + std::to_string(width) + " x " + std::to_string(height) +
                                     " pixels is larger than " + std::to_string(max_image_pixels) + " pixels");
    }
    return Unit{};
}

Result<RgbaImage> make_rgba_image(std::vector<std::uint8_t> rgba, std::int64_t width, std::int64_t height) {
    if (auto ok = check_image_size(width, height); !ok) return Result<RgbaImage>::failure(ok.error());
    const auto expected = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    if (rgba.size() != expected) {
        return Result<RgbaImage>::failure("an image of " + std::to_string(width) + " x " + std::to_string(height) +
                                          " pixels needs " + std::to_string(expected) + " bytes of RGBA, not " +
                                          std::to_string(rgba.size()));
    }
    return RgbaImage{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), std::move(rgba)};
}

}  // namespace dorvatak::resources
