#pragma once

#include <span>
#include <string_view>

namespace dorvatak::policy {

enum class OriginContext { local, remote };

// Stands, in a remote grant's pattern text, for the application origin the table is built for.
inline constexpr std::string_view app_origin_placeholder = "$APP_ORIGIN";

// One grant as the build resolved it from policy/, before its URL pattern is compiled.
struct ResolvedGrant {
    std::string_view operation;
    OriginContext context;
    std::string_view remote_pattern;  // empty for a local grant
    std::span<const std::string_view> windows;
    std::span<const std::string_view> webviews;
};

// Grants are ordered by operation name (byte order), and within one name in the order in which
// the definitions and their permissions granted them.
struct ResolvedPolicy {
    std::span<const ResolvedGrant> allowed;
    std::span<const ResolvedGrant> denied;
    bool own_commands;  // the shell has a catalogue of its own commands
};

// Written at build time by tools/policy from the files under policy/.
const ResolvedPolicy& resolved_policy();

}  // namespace dorvatak::policy
