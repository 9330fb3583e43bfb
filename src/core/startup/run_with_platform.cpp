// The program's entry: the platform's backend, and the application's life on it. Kept apart
// from run_shell, so that the tests can link the life without a platform.
#include <cstdlib>

#include "core/startup/shell.hpp"

namespace dorvatak {

void run() { std::exit(run_shell(*platform::make_backend())); }

}  // namespace dorvatak
