#!/usr/bin/env python3
"""The session's screen savers, standing in for a desktop's: org.freedesktop.ScreenSaver (at
/org/freedesktop/ScreenSaver and /ScreenSaver, as KDE serves it) and org.gnome.ScreenSaver
(at /org/gnome/ScreenSaver), each with GetActive and the ActiveChanged signal.

  screen_saver.py [ACTIVE]   ACTIVE ("true"/"false", default false): what GetActive answers at first

The test calls org.dorvatak.Test.SetActive(interface, active) on /org/dorvatak/Test: the screen
saver of that interface takes the state and says ActiveChanged, whether or not it changed, as
two screen savers of one desktop each say it of one lock. org.dorvatak.Test.SayOddly(interface)
sends that interface's ActiveChanged with a string instead of a boolean, as a broken or hostile
peer of the session could.
"""
import sys

import dbus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SAVERS = {"org.freedesktop.ScreenSaver": ["/org/freedesktop/ScreenSaver", "/ScreenSaver"],
          "org.gnome.ScreenSaver": ["/org/gnome/ScreenSaver"]}
TEST = "org.dorvatak.Test"


def saver_class(interface):
    class Saver(dbus.service.Object):
        def __init__(self, bus, path, state):
            super().__init__(bus, path)
            self.state = state

        @dbus.service.method(interface, in_signature="", out_signature="b")
        def GetActive(self):
            return self.state["active"]

        @dbus.service.signal(interface, signature="b")
        def ActiveChanged(self, active):
            pass

    return Saver


class Control(dbus.service.Object):
    def __init__(self, bus, savers):
        super().__init__(bus, "/org/dorvatak/Test")
        self.bus, self.savers = bus, savers

    @dbus.service.method(TEST, in_signature="sb")
    def SetActive(self, interface, active):
        state, objects = self.savers[interface]
        state["active"] = bool(active)
        # One signal per service, from its first path.
        objects[0].ActiveChanged(bool(active))

    @dbus.service.method(TEST, in_signature="s")
    def SayOddly(self, interface):
        message = dbus.lowlevel.SignalMessage(SAVERS[interface][0], interface, "ActiveChanged")
        message.append("yes", signature="s")
        self.bus.send_message(message)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    active = len(sys.argv) > 1 and sys.argv[1] == "true"
    savers, names = {}, []
    for interface, paths in SAVERS.items():
        state = {"active": active}
        Saver = saver_class(interface)
        savers[interface] = (state, [Saver(bus, path, state) for path in paths])
    Control(bus, savers)
    # The names last: once they are owned, everything behind them answers.
    for interface in SAVERS:
        names.append(dbus.service.BusName(interface, bus))
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
