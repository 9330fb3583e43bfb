#pragma once

#include <string_view>

#include "desktop/application.hpp"
#include "notifications/notification_center.hpp"

namespace dorvatak::shortcut {

// Tells the user, once, that the desktop will not give the shell its focus shortcut because
// another program holds the combination, and that the shell runs on without it: one line on
// standard error when the refusal is known, and one desktop notification as soon as the
// application can show one. A refusal may be known before the application runs (an X11
// grab at start-up) or only later (a portal's answer).
class HeldShortcutNotice {
public:
    explicit HeldShortcutNotice(notifications::NotificationCenter& notifications) : notifications_(notifications) {}

    // `detail` is the desktop's own account, for the line on standard error.
    void refused(std::string_view detail);
    // The application is up: a notification that was waiting for it goes out now.
    void application_ready(desktop::Application& app);

private:
    void notify();

    notifications::NotificationCenter& notifications_;
    desktop::Application* app_ = nullptr;
    bool refused_ = false;
    bool notified_ = false;
};

}  // namespace dorvatak::shortcut
