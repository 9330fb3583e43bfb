/*
 * Starts from fixed defaults for the presence watch and, only in builds that allow it, lets two
 * environment variables each override one field independently.
 */
#include "config/levers.hpp"

#include <charconv>
#include <string_view>

#include "build_config.hpp"
#include "presence/presence_state.hpp"

namespace dorvatak::config {

desktop::PresenceWatch presence_watch(const EnvironmentLookup& lookup) {
    desktop::PresenceWatch watch{.idle_after = presence::idle_after, .watch_desktop = true};
    if constexpr (!build::environment_levers) return watch;
    if (const char* seconds = lookup("DORVATAK_TEST_IDLE_SECONDS")) {
        const std::string_view text = seconds;
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so the end check turns away
        // "90s"; "0", "3601" and a number too large for int also keep the default.
        if (error == std::errc{} && end == text.data() + text.size() && value >= 1 && value <= 3600) {
            watch.idle_after = std::chrono::seconds(value);
        }
    }
    if (const char* off = lookup("DORVATAK_BENCH_NO_DESKTOP_WATCHERS"); off && std::string_view(off) == "1") {
        watch.watch_desktop = false;
    }
    return watch;
}

}  // namespace dorvatak::config
