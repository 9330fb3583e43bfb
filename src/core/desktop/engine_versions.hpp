#pragma once

#include <string>

namespace dorvatak::desktop {

// The versions of the web engine and the toolkit that this process has loaded, as the
// libraries themselves report them when asked (not the ones the shell was compiled against:
// a security update of the engine changes the library, not the shell), "major.minor.micro".
struct EngineVersions {
    std::string engine;
    std::string toolkit;
};

}  // namespace dorvatak::desktop
