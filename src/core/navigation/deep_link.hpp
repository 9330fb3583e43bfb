#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "navigation/app_scope.hpp"
#include "result.hpp"

namespace dorvatak::navigation {

// The scheme the desktop entry registers; "dorvatak://open/<path>?<query>#<fragment>"
// opens <path>?<query>#<fragment> inside the application.
inline constexpr std::string_view deep_link_host = "open";
inline constexpr std::size_t max_deep_link_bytes = 8 * 1024;

// The address inside the application that a command-line argument names: a deep link of
// the shell's scheme, or an https address on the application's own origin. Only the path,
// query and fragment are taken over; an argument that names another host, a port, user
// information, a `.` or `..` segment or a broken percent-encoding is refused with the
// reason.
Result<std::string> deep_link_address(const AppScope& scope, std::string_view argument);

// What a command line asks the shell to open.
struct LaunchRequest {
    std::optional<std::string> address;  // the first argument that is a deep link
    // One line for standard error per other argument, naming it by its place.
    std::vector<std::string> ignored;
};

// `arguments` without the program's own path.
LaunchRequest read_launch_arguments(const AppScope& scope, const std::vector<std::string>& arguments);

}  // namespace dorvatak::navigation
