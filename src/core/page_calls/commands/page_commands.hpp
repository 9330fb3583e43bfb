#pragma once

#include <string>
#include <string_view>

#include "page_calls/call_registry.hpp"

namespace dorvatak::dispatch {

// The shell's seven page commands, registered as the group `bridge::shell_group`. Each
// answers on the calling thread, exactly once, before it returns. Their names are compared
// byte for byte, letter case included; a name that is none of them is the router's to reject
// with `command_not_found_text`.
void add_page_commands(bridge::CallRegistry& registry);

std::string command_not_found_text(std::string_view command);

// The answer to a call whose arguments the bridge could not read as JSON at all (a string
// with a lone surrogate, for one): not a missing key, since nothing was read.
inline constexpr std::string_view invalid_json_payload_text = "invalid JSON payload";

}  // namespace dorvatak::dispatch
