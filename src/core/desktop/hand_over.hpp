#pragma once

#include <functional>
#include <string>

namespace dorvatak::desktop {

// What became of a second copy's attempt to hand its launch to the running one.
enum class HandOverOutcome {
    delivered,         // a running copy acted on the launch
    nobody_listening,  // no socket, or the connection was refused
    unreachable,       // anything else: start without listening
    unanswered,        // a running copy took the message but did not act on it in time
};

// After its message a second copy waits this long for the running copy's answer, one byte:
// the launch was acted on, or it will not be. A copy from before these answers closes the
// connection without a word once it has read the message, and acts on it after that.
inline constexpr int hand_over_answer_wait_ms = 1000;
inline constexpr char hand_over_acted_on = '\x06';
inline constexpr char hand_over_not_acted_on = '\x15';

// Hears one second copy's complete message, with the answer owed to it: `acted_on`, called
// once the running copy has acted on the launch (from any thread). A message whose answer is
// dropped uncalled counts as not acted on, and the second copy hears that.
using HandOverListener = std::function<void(std::string message, std::function<void()> acted_on)>;

}  // namespace dorvatak::desktop
