#pragma once

#include <gdk/gdk.h>

#include <chrono>
#include <functional>
#include <memory>

#include "desktop/presence.hpp"

namespace dorvatak::gtk {

// Tells when the user has given the X server no keyboard or pointer input for a while, and
// when the first input comes after that, from the server's own idle-time counter (the SYNC
// extension's IDLETIME): two alarms that the server raises, one as the idle time reaches the
// threshold and one as it falls back below it. Nothing is polled, so a hidden shell is not
// woken while the user is away or at work. A display without the counter (not X, or an X
// server without SYNC) reports nothing.
class IdleAlarm {
public:
    using Report = std::function<void(desktop::PresenceFact)>;

    // Nothing when this display cannot raise such alarms.
    static std::unique_ptr<IdleAlarm> create(std::chrono::milliseconds threshold, Report report);
    ~IdleAlarm();
    IdleAlarm(const IdleAlarm&) = delete;
    IdleAlarm& operator=(const IdleAlarm&) = delete;

private:
    struct Alarms;
    IdleAlarm(std::unique_ptr<Alarms> alarms, Report report);
    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);

    std::unique_ptr<Alarms> alarms_;
    Report report_;
};

}  // namespace dorvatak::gtk
