/*
 * Turns desktop presence facts into page events: a pair of facts sets and clears each flag, and an
 * event results only when the flag flips.
 */
#include "presence/presence_state.hpp"

namespace dorvatak::presence {

namespace {

// The first screen_locked sets the flag and gives {"locked": true}; a second in a row finds it set
// and gives nothing.
std::optional<PresenceEvent> change(bool& state, bool now, std::string_view event, std::string_view key) {
    if (state == now) return std::nullopt;
    state = now;
    return PresenceEvent{event, Json{{std::string(key), now}}};
}

}  // namespace

std::optional<PresenceEvent> PresenceState::report(desktop::PresenceFact fact) {
    using desktop::PresenceFact;
    switch (fact) {
    case PresenceFact::input_stopped: return change(idle_, true, idle_event, "idle");
    case PresenceFact::input_resumed: return change(idle_, false, idle_event, "idle");
    case PresenceFact::screen_locked: return change(locked_, true, lock_event, "locked");
    case PresenceFact::screen_unlocked: return change(locked_, false, lock_event, "locked");
    case PresenceFact::sleep_coming: return change(suspending_, true, suspend_event, "suspending");
    case PresenceFact::woke: return change(suspending_, false, suspend_event, "suspending");
    }
    return std::nullopt;
}

}  // namespace dorvatak::presence
