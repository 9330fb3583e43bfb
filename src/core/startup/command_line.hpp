#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorvatak {

// The arguments the shell understands. The quit argument asks a copy that is already running
// to quit, as the desktop entry's "Çıkış" action does; on its own (no copy running) it does
// nothing. The version argument prints the shell's and the engine's versions and ends: it is
// answered by the copy it was given to, never handed to a running one, so that it tells what
// this installation would run.
inline constexpr std::string_view quit_argument = "--quit";
inline constexpr std::string_view version_argument = "--version";
// Given to the first copy, the shell starts without showing its window while a panel shows
// its status icon (what a start at login asks for); given to a running copy, it does
// nothing at all: the window stays as it is.
inline constexpr std::string_view background_argument = "--background";

// What a launch of the program asks for, from its arguments (program path first, the launch
// token's argument already taken off). Anything other than the quit or version argument right
// after the program path is a plain launch: bring the window back.
enum class LaunchRequest { show, quit, version };

LaunchRequest launch_request(const std::vector<std::string>& arguments);

// Whether the background argument is among the arguments after the program path.
bool asks_for_background(const std::vector<std::string>& arguments);

// The arguments without the background argument, which names no place to open.
std::vector<std::string> without_background(const std::vector<std::string>& arguments);

}  // namespace dorvatak
