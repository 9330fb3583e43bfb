#pragma once

#include <string>
#include <string_view>

#include "core/invocation.hpp"
#include "platform/application.hpp"

namespace dorvatak::dispatch {

enum class Dispatch { handled, not_handled };

// Runs the page command that `invocation` names, on the calling thread, and answers it
// exactly once before returning `handled`. A name that is not one of the shell's page
// commands (letter case counts) is left unanswered, its responder untouched, and reported
// as `not_handled`; the caller then rejects it with `command_not_found_text`.
Dispatch dispatch_page_command(Invocation& invocation, platform::Application& app);

std::string command_not_found_text(std::string_view command);

// The answer to a call whose arguments the bridge could not read as JSON at all (a string
// with a lone surrogate, for one): not a missing key, since nothing was read.
inline constexpr std::string_view invalid_json_payload_text = "invalid JSON payload";

}  // namespace dorvatak::dispatch
