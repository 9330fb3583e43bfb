#include "core/startup/command_line.hpp"

namespace dorvatak {

LaunchRequest launch_request(const std::vector<std::string>& arguments) {
    return arguments.size() >= 2 && arguments[1] == quit_argument ? LaunchRequest::quit : LaunchRequest::show;
}

}  // namespace dorvatak
