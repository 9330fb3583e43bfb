/*
 * Lets the application's scope alone decide whether an address may autoplay sound.
 */
#include "permissions/engine_allowances.hpp"

namespace dorvatak::permissions {

bool plays_sound_unprompted(const navigation::AppScope& scope, std::string_view address) {
    return scope.contains(address);
}

}  // namespace dorvatak::permissions
