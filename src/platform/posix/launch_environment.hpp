#pragma once

#include <optional>
#include <string>

namespace dorvatak::posix {

// What the process's environment says about this launch, read the same way by the front
// program and by the full shell, so that both send a running copy the same hand-over.

// XDG_RUNTIME_DIR as the session sets it; nothing when it is unset or empty. (GLib's own
// lookup falls back to the cache directory, which is no place for a rendezvous.)
std::optional<std::string> runtime_directory();

// The launcher's id for this launch: DESKTOP_STARTUP_ID on X11, XDG_ACTIVATION_TOKEN on
// Wayland (which the X11 side of a desktop takes as a startup id too).
std::optional<std::string> launch_token();

// The working directory as the user's shell names it: $PWD when it is the same directory
// (so a path through a symbolic link stays as typed), else the kernel's path.
std::optional<std::string> working_directory();

// This program's own file as the kernel started it (links resolved); what it ships beside
// itself is found from there.
std::optional<std::string> program_path();

}  // namespace dorvatak::posix
