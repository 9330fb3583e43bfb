#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace dorvatak {

// Device-independent points, as the page and the configuration speak of sizes.
struct LogicalSize {
    double width = 0;
    double height = 0;
    bool operator==(const LogicalSize&) const = default;
};

// Desktop pixels, origin at the top-left corner of the primary display, y growing downward.
struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalRect&) const = default;

    // True when the two rectangles share at least one pixel. Computed in 64 bits so that
    // rectangles near the ends of the 32-bit range cannot overflow.
    bool intersects(const PhysicalRect& other) const {
        const std::int64_t left = std::max<std::int64_t>(x, other.x);
        const std::int64_t top = std::max<std::int64_t>(y, other.y);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, std::int64_t{other.x} + other.width);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::int64_t{y} + height, std::int64_t{other.y} + other.height);
        return left < right && top < bottom;
    }
};

struct Monitor {
    std::string name;
    PhysicalRect geometry;   // the whole monitor
    PhysicalRect work_area;  // what panels and docks leave free
    double scale_factor = 1;
};

}  // namespace dorvatak
