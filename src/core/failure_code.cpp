/*
 * Spells each code through a switch without a default, so compiler warnings can point out an
 * enumerator left unhandled.
 */
#include "failure_code.hpp"

namespace dorvatak {

std::string_view failure_code_name(FailureCode code) {
    switch (code) {
    case FailureCode::not_allowed: return "not_allowed";
    case FailureCode::unknown_command: return "unknown_command";
    case FailureCode::invalid_args: return "invalid_args";
    case FailureCode::not_found: return "not_found";
    case FailureCode::page_changed: return "page_changed";
    case FailureCode::not_in_desktop: return "not_in_desktop";
    case FailureCode::failed: return "failed";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "failed";
}

}  // namespace dorvatak
