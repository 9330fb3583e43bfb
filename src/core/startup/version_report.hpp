#pragma once

#include <string>
#include <string_view>

#include "desktop/engine_versions.hpp"

namespace dorvatak {

// What `--version` prints: the shell's version, then the engine's and the toolkit's as this
// process loaded them, one per line, each line ended.
std::string version_report(std::string_view shell_version, const desktop::EngineVersions& engine);

}  // namespace dorvatak
