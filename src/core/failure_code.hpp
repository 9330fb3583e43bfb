#pragma once

#include <array>
#include <string_view>

namespace dorvatak {

// What a rejection means, beside its text. The set is the page kit's `DesktopErrorCode`, one
// for one and in its order; the shell itself answers with the first, third, fourth and last,
// the kit and the page's process with the others (a name it does not know, a document that
// has gone, a page outside the desktop).
enum class FailureCode { not_allowed, unknown_command, invalid_args, not_found, page_changed, not_in_desktop, failed };

inline constexpr std::array<FailureCode, 7> failure_codes = {
    FailureCode::not_allowed,  FailureCode::unknown_command, FailureCode::invalid_args, FailureCode::not_found,
    FailureCode::page_changed, FailureCode::not_in_desktop,  FailureCode::failed,
};

// The code as the kit spells it: "not_allowed", "invalid_args", ...
std::string_view failure_code_name(FailureCode code);

}  // namespace dorvatak
