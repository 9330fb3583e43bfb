#include "core/shortcut/held_shortcut_notice.hpp"

#include <cstdio>
#include <string>

namespace dorvatak::shortcut {

namespace {

constexpr std::string_view notification_title = "DorvaTak";

}  // namespace

void HeldShortcutNotice::refused(std::string_view detail) {
    if (refused_) return;
    refused_ = true;
    const std::string line = std::string(held_elsewhere_text) + " (" + std::string(detail) + ")\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    notify();
}

void HeldShortcutNotice::application_ready(platform::Application& app) {
    app_ = &app;
    notify();
}

void HeldShortcutNotice::notify() {
    if (!refused_ || notified_ || app_ == nullptr) return;
    notified_ = true;
    // Without a notification server the line on standard error is all there is.
    if (auto* notifications = app_->notifications()) {
        notifications->show({std::string(notification_title), std::string(held_elsewhere_text), ""}, std::nullopt);
    }
}

}  // namespace dorvatak::shortcut
