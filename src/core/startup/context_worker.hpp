#pragma once

#include <cstddef>

#include "result.hpp"
#include "startup/app_context.hpp"

namespace dorvatak {

inline constexpr std::size_t context_worker_stack_bytes = 8 * 1024 * 1024;

// Builds the application context on a thread of its own with an 8 MiB stack and waits for
// it. The failure texts are the start-up diagnostics for a thread that cannot be created
// and for a build that did not finish.
Result<AppContext> build_app_context_on_worker();

}  // namespace dorvatak
