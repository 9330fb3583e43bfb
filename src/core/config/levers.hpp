#pragma once

#include <functional>

#include "desktop/presence.hpp"

namespace dorvatak::config {

// Reads a variable of the environment: its value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// What the desktop is asked to watch of the user's presence. A release build always
// answers five minutes with every watcher on; the test and bench builds read two levers
// from `lookup`:
//   DORVATAK_TEST_IDLE_SECONDS: a whole number of seconds (1 to 3600) without input that
//     counts as away, so that a test need not wait five minutes;
//   DORVATAK_BENCH_NO_DESKTOP_WATCHERS=1: no watcher of the desktop runs (presence, the
//     colour scheme), for the bench that measures what they cost a hidden shell.
desktop::PresenceWatch presence_watch(const EnvironmentLookup& lookup);

}  // namespace dorvatak::config
