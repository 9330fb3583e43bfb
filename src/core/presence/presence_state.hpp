#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "desktop/presence.hpp"
#include "reply.hpp"

namespace dorvatak::presence {

inline constexpr std::string_view idle_event = "dt-idle";
inline constexpr std::string_view lock_event = "dt-lock";
inline constexpr std::string_view suspend_event = "dt-suspend";

// Five minutes without input, as chat and mail applications count a user away.
inline constexpr std::chrono::milliseconds idle_after = std::chrono::minutes(5);

struct PresenceEvent {
    std::string_view name;
    Json payload;
};

// The user's presence as the page knows it: away from the input, the screen locked, the
// system going to sleep. A new state is told once; a fact that changes nothing is dropped.
class PresenceState {
public:
    // The event the page is told of this fact, or nothing when the state stays as it was.
    std::optional<PresenceEvent> report(desktop::PresenceFact fact);

    bool idle() const { return idle_; }
    bool locked() const { return locked_; }
    bool suspending() const { return suspending_; }

private:
    bool idle_ = false;
    bool locked_ = false;
    bool suspending_ = false;
};

}  // namespace dorvatak::presence
