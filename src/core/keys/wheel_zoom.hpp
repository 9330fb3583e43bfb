#pragma once

#include <optional>
#include <vector>

#include "keys/shell_keys.hpp"

namespace dorvatak::keys {

// A turn of the wheel over the page, as the desktop reports it.
struct Wheel {
    enum class Direction { up, down, left, right, smooth };
    Direction direction = Direction::smooth;
    // Smooth scrolling's vertical amount, in notches (positive is down).
    double delta_y = 0;
    bool control = false;
    bool shift = false;
    // Alt, Super or another modifier besides Ctrl and Shift.
    bool other_modifiers = false;
};

// Ctrl and the wheel zoom before the page scrolls, as in a browser. Smooth scrolling adds up
// until it makes whole notches.
class WheelZoom {
public:
    // Nothing when the wheel is the page's to scroll with; else the zoom steps it makes, in
    // order (none while smooth scrolling has not made a whole notch yet).
    std::optional<std::vector<Command>> turned(const Wheel& wheel);

private:
    double delta_ = 0;
};

}  // namespace dorvatak::keys
