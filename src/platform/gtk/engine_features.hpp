#pragma once

#include <webkit2/webkit2.h>

namespace dorvatak::gtk {

// Turns the engine's feature named `identifier` (a WebKitFeature's identifier) on or off in
// `settings`; false when this engine has no such feature, which then stays as it is.
bool set_engine_feature(WebKitSettings* settings, const char* identifier, bool enabled);

}  // namespace dorvatak::gtk
