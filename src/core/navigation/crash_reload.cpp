/*
 * Turns the end of a web process into a line for the user and a delay before the page is loaded
 * again. process_gone marks a reload as pending, and reload_due clears that mark and notes the
 * time from which the next wait is measured.
 */
#include "navigation/crash_reload.hpp"

#include <algorithm>

#include "text/texts.hpp"

namespace dorvatak::navigation {

desktop::ProcessGoneVerdict CrashReload::process_gone(desktop::ProcessEnd end) {
    // The shell ends its pages' processes itself as it exits.
    if (end == desktop::ProcessEnd::ended_by_shell) return {};
    const auto cause = end == desktop::ProcessEnd::exceeded_memory ? text::Key::web_process_exceeded_memory
                                                                   : text::Key::web_process_crashed;
    desktop::ProcessGoneVerdict verdict;
    verdict.report = text::filled(text::Key::web_process_restarting, {text::text(cause)});
    // One reload answers every end before it.
    if (reload_pending_) return verdict;
    reload_pending_ = true;
    std::chrono::milliseconds wait{0};
    if (last_reload_) {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now_() - *last_reload_);
        // With the last reload 2000 ms ago the wait is 3000 ms; after 7000 ms the difference is
        // negative and becomes zero.
        wait = std::max(std::chrono::milliseconds{0}, min_interval - since);
    }
    verdict.reload_after = wait;
    return verdict;
}

bool CrashReload::reload_due() {
    if (!reload_pending_) return false;
    reload_pending_ = false;
    last_reload_ = now_();
    return true;
}

}  // namespace dorvatak::navigation
