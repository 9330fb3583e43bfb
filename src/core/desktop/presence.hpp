#pragma once

#include <chrono>

namespace dorvatak::desktop {

// What the desktop tells of the user in front of it, each as it happens. The desktop may
// tell one twice (two screen savers that both say the screen locked); the core tells the
// page only of a change.
enum class PresenceFact {
    // No keyboard or pointer input for the time the core asked for (PresenceWatch), and the
    // first input after that.
    input_stopped,
    input_resumed,
    screen_locked,
    screen_unlocked,
    // The system is about to sleep, and has woken.
    sleep_coming,
    woke,
};

// What the core asks the desktop to watch of the user's presence.
struct PresenceWatch {
    // How long without input counts as away.
    std::chrono::milliseconds idle_after{0};
    // Whether the desktop's watchers (presence, the colour scheme) run at all: off only in a
    // bench run that measures what they cost a hidden shell.
    bool watch_desktop = true;
};

}  // namespace dorvatak::desktop
