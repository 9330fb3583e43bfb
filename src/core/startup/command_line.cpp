/*
 * Reads the shell's own switches from an argument list whose index 0 is the program path. Quit and
 * version count only at index 1, the background switch anywhere after the path.
 */
#include "startup/command_line.hpp"

#include <algorithm>

namespace dorvatak {

LaunchRequest launch_request(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return LaunchRequest::show;
    if (arguments[1] == quit_argument) return LaunchRequest::quit;
    if (arguments[1] == version_argument) return LaunchRequest::version;
    return LaunchRequest::show;
}

bool asks_for_background(const std::vector<std::string>& arguments) {
    return arguments.size() > 1 &&
           std::find(arguments.begin() + 1, arguments.end(), background_argument) != arguments.end();
}

std::vector<std::string> without_background(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Index 0 stays whatever its text, since readers of the list skip it.
        if (i == 0 || arguments[i] != background_argument) kept.push_back(arguments[i]);
    }
    return kept;
}

}  // namespace dorvatak
