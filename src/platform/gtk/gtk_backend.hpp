#pragma once

#include <memory>

#include "desktop/backend.hpp"

namespace dorvatak::gtk {

// The desktop on GTK 3 and WebKitGTK, for the composition root to hand to the core.
std::unique_ptr<desktop::Backend> make_backend();

}  // namespace dorvatak::gtk
