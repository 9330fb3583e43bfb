/*
 * Turns two alarms on the X server's idle counter into reports that input has stopped or resumed.
 * Creation looks up the counter, arms both alarms at the same threshold, installs an event filter
 * and then reads the counter once for a user who is already idle. After that, the filter alone
 * makes the reports, as GDK hands it the server's events on the event loop.
 */
#include "platform/gtk/idle_alarm.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <gdk/gdkx.h>

#include <cstdint>
#include <cstring>

namespace dorvatak::gtk {

// Owns the two server-side alarms, while the display itself stays GDK's. An alarm still at None
// was never created, so this also cleans up correctly when creation gives up halfway.
struct IdleAlarm::Alarms {
    Display* display = nullptr;
    int event_base = 0;
    XSyncAlarm away = None;
    XSyncAlarm back = None;

    ~Alarms() {
        if (away != None) XSyncDestroyAlarm(display, away);
        if (back != None) XSyncDestroyAlarm(display, back);
        XFlush(display);
    }
};

namespace {

// SYNC carries a 64-bit value as an unsigned low half and a signed high half: 300000 becomes low
// 300000 and high 0, and -1 becomes low 0xffffffff and high -1.
XSyncValue sync_value(std::int64_t value) {
    XSyncValue result;
    XSyncIntsToValue(&result, static_cast<unsigned int>(value & 0xffffffff), static_cast<int>(value >> 32));
    return result;
}

std::int64_t plain_value(const XSyncValue& value) {
    // The low half is unsigned and widens with zeros, so it cannot overwrite the high half: high 1
    // and low 5 give 4294967301.
    return (static_cast<std::int64_t>(XSyncValueHigh32(value)) << 32) |
           static_cast<std::int64_t>(XSyncValueLow32(value));
}

XSyncCounter idle_time_counter(Display* display) {
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    if (!counters) return None;
    XSyncCounter found = None;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(counters[i].name, "IDLETIME") == 0) found = counters[i].counter;
    }
    XSyncFreeSystemCounterList(counters);
    return found;
}

// An alarm that the server raises each time the counter crosses `value` in the direction
// given; a transition with no delta stays armed after it fires.
XSyncAlarm crossing_alarm(Display* display, XSyncCounter counter, std::int64_t value, XSyncTestType direction) {
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = counter;
    attributes.trigger.value_type = XSyncAbsolute;
    attributes.trigger.wait_value = sync_value(value);
    attributes.trigger.test_type = direction;
    attributes.delta = sync_value(0);
    attributes.events = True;
    // Xlib sends just the attributes whose bit is in this mask; a field set above without its bit
    // would be ignored.
    constexpr unsigned long fields =
        XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType | XSyncCADelta | XSyncCAEvents;
    return XSyncCreateAlarm(display, fields, &attributes);
}

}  // namespace

std::unique_ptr<IdleAlarm> IdleAlarm::create(std::chrono::milliseconds threshold, Report report) {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) return nullptr;
    auto alarms = std::make_unique<Alarms>();
    alarms->display = gdk_x11_display_get_xdisplay(gdk_display);
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XSyncQueryExtension(alarms->display, &alarms->event_base, &error_base) ||
        !XSyncInitialize(alarms->display, &major, &minor)) {
        return nullptr;
    }
    const XSyncCounter counter = idle_time_counter(alarms->display);
    if (counter == None) return nullptr;
    const std::int64_t limit = threshold.count();
    // With a limit of 300000, this one fires as the count rises from 299999 to 300000, and the
    // other as input drops it from, say, 412000 to 0.
    alarms->away = crossing_alarm(alarms->display, counter, limit, XSyncPositiveTransition);
    alarms->back = crossing_alarm(alarms->display, counter, limit, XSyncNegativeTransition);
    XFlush(alarms->display);
    auto alarm = std::unique_ptr<IdleAlarm>(new IdleAlarm(std::move(alarms), std::move(report)));
    // A user already away as the shell starts crosses no threshold until the next input.
    XSyncValue now;
    // Read after the alarms are armed, so no crossing falls between the two; one that lands there
    // may be reported twice. The report can run before the caller holds the returned object.
    if (XSyncQueryCounter(alarm->alarms_->display, counter, &now) && plain_value(now) >= limit) {
        alarm->report_(desktop::PresenceFact::input_stopped);
    }
    return alarm;
}

IdleAlarm::IdleAlarm(std::unique_ptr<Alarms> alarms, Report report)
    : alarms_(std::move(alarms)), report_(std::move(report)) {
    // A null window means the filter sees events for every window. It keeps this object's address,
    // so the object must stay where it is.
    gdk_window_add_filter(nullptr, &IdleAlarm::filter, this);
}

// GDK finds the filter by function and data together, so both must match the installation. It goes
// before the members it uses are destroyed.
IdleAlarm::~IdleAlarm() { gdk_window_remove_filter(nullptr, &IdleAlarm::filter, this); }

GdkFilterReturn IdleAlarm::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* alarm = static_cast<IdleAlarm*>(self);
    const auto* event = static_cast<XEvent*>(xevent);
    // An extension's event numbers are assigned by the running server, hence the base queried at
    // creation.
    if (event->type != alarm->alarms_->event_base + XSyncAlarmNotify) return GDK_FILTER_CONTINUE;
    const auto* notify = reinterpret_cast<const XSyncAlarmNotifyEvent*>(event);
    if (notify->alarm == alarm->alarms_->away) {
        alarm->report_(desktop::PresenceFact::input_stopped);
    } else if (notify->alarm == alarm->alarms_->back) {
        alarm->report_(desktop::PresenceFact::input_resumed);
    } else {
        // An alarm that is not ours may belong to another listener on this connection, so its
        // event is passed on.
        return GDK_FILTER_CONTINUE;
    }
    return GDK_FILTER_REMOVE;
}

}  // namespace dorvatak::gtk
