/*
 * Turns the wheel into zoom commands by way of signed steps: negative zooms in, positive zooms
 * out.
 */
#include "keys/wheel_zoom.hpp"

#include <cmath>

namespace dorvatak::keys {

std::optional<std::vector<Command>> WheelZoom::turned(const Wheel& wheel) {
    if (!wheel.control || wheel.shift || wheel.other_modifiers) return std::nullopt;
    double steps = 0;
    switch (wheel.direction) {
    case Wheel::Direction::up: steps = -1; break;
    case Wheel::Direction::down: steps = 1; break;
    case Wheel::Direction::smooth:
        delta_ += wheel.delta_y;
        // Truncation goes toward zero, so the remainder keeps its sign: 0.6 and then 0.7 make 1.3,
        // which gives one zoom_out and leaves 0.3.
        steps = std::trunc(delta_);
        delta_ -= steps;
        break;
    case Wheel::Direction::left:
    case Wheel::Direction::right: break;
    }
    std::vector<Command> commands;
    for (; steps <= -1; steps += 1) commands.push_back(Command::zoom_in);
    for (; steps >= 1; steps -= 1) commands.push_back(Command::zoom_out);
    return commands;
}

}  // namespace dorvatak::keys
