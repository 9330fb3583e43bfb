/*
 * Reports a refused focus shortcut on standard error at once, and as a desktop notification when
 * both the refusal and the application are known. `refused` and `application_ready` may come in
 * either order: each records its part and calls `notify`, which acts on whichever comes second.
 */
#include "shortcut/held_shortcut_notice.hpp"

#include <cstdio>
#include <string>

#include "text/texts.hpp"

namespace dorvatak::shortcut {

void HeldShortcutNotice::refused(std::string_view detail) {
    if (refused_) return;
    refused_ = true;
    const std::string line =
        std::string(text::text(text::Key::shortcut_held_elsewhere)) + " (" + std::string(detail) + ")\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    notify();
}

void HeldShortcutNotice::application_ready(desktop::Application& app) {
    app_ = &app;
    notify();
}

void HeldShortcutNotice::notify() {
    if (!refused_ || notified_ || app_ == nullptr) return;
    // Set before the server check, so the single attempt is used up even when notifications are
    // unavailable.
    notified_ = true;
    // Without a notification server the line on standard error is all there is.
    if (app_->facts().notifications) {
        notifications_.show(*app_,
                            {std::string(text::text(text::Key::shell_name)),
                             std::string(text::text(text::Key::shortcut_held_elsewhere)),
                             "",
                             {}},
                            std::nullopt);
    }
}

}  // namespace dorvatak::shortcut
