#pragma once

namespace dorvatak::platform {

// What became of a second copy's attempt to hand its launch to the running one.
enum class HandOverOutcome {
    delivered,         // a running copy took the message
    nobody_listening,  // no socket, or the connection was refused
    unreachable,       // anything else: start without listening
};

}  // namespace dorvatak::platform
