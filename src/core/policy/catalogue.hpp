#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace dorvatak::policy {

enum class CatalogueKind {
    shell,     // the shell's own page commands
    platform,  // one platform service group
    umbrella,  // default sets of other catalogues, nothing of its own
};

// One permission catalogue of policy/, as the build read it.
struct Catalogue {
    std::string_view name;
    CatalogueKind kind;
    // Every operation the catalogue knows, admitted or not: the plain command names of the
    // shell ("show_window"), "<group>.<operation>" for a platform group ("window.set_size").
    std::span<const std::string_view> operations;
    std::size_t permissions;
};

// The shell's catalogue first, then the platform groups, then the umbrella; by name within.
std::span<const Catalogue> catalogues();

}  // namespace dorvatak::policy
