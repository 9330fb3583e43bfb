#pragma once

#include <string_view>

namespace dorvatak::posix {

// The moments of a start-up, for the bench that asks where a start's time goes. With
// DORVATAK_STARTUP_MARKS naming a file, each mark appends one line to it: the monotonic
// clock in microseconds (the one clock every process of the machine shares), the process
// id, the process's role and the moment. Without the variable nothing is written, and a
// mark costs one look at the environment. A file that cannot be written is passed over:
// the marks never change what the shell does.
void mark_startup(std::string_view role, std::string_view moment);

}  // namespace dorvatak::posix
