#include "startup/command_line.hpp"

namespace dorvatak {

LaunchRequest launch_request(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return LaunchRequest::show;
    if (arguments[1] == quit_argument) return LaunchRequest::quit;
    if (arguments[1] == version_argument) return LaunchRequest::version;
    return LaunchRequest::show;
}

}  // namespace dorvatak
