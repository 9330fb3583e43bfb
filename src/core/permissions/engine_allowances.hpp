#pragma once

#include <string_view>

#include "navigation/app_scope.hpp"

namespace dorvatak::permissions {

// Whether a page loaded at `address` may start sound without a click first (a ring tone, a
// notification sound), as an installed program may: the application and the shell's embedded
// page. Every other site keeps the engine's rule, as in a browser.
bool plays_sound_unprompted(const navigation::AppScope& scope, std::string_view address);

}  // namespace dorvatak::permissions
