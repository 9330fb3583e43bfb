#pragma once

#include <cstdint>
#include <span>

namespace dorvatak {

// Raw straight-alpha pixels, rows top to bottom, four bytes per pixel: red, green, blue, alpha.
// The bytes live in the executable's read-only data or in their owner; an Icon only views them.
struct Icon {
    std::span<const std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace dorvatak
