#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorvatak {

// The one argument the shell understands: it asks a copy that is already running to quit,
// as the desktop entry's "Çıkış" action does. On its own (no copy running) it does nothing.
inline constexpr std::string_view quit_argument = "--quit";

// What a launch of the program asks for, from its arguments (program path first, the launch
// token's argument already taken off). Everything other than the quit argument right after
// the program path is a plain launch: bring the window back.
enum class LaunchRequest { show, quit };

LaunchRequest launch_request(const std::vector<std::string>& arguments);

}  // namespace dorvatak
