#!/usr/bin/env python3
"""logind's Manager on a system bus, standing in for the machine's: org.freedesktop.login1 at
/org/freedesktop/login1 with the PrepareForSleep signal of org.freedesktop.login1.Manager.

  logind.py BUS_ADDRESS

The test calls org.dorvatak.Test.Sleep(before) on /org/dorvatak/Test: PrepareForSleep(before)
goes out, true as the machine would go to sleep and false as it wakes.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

MANAGER = "org.freedesktop.login1.Manager"


class Manager(dbus.service.Object):
    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, before):
        pass


class Control(dbus.service.Object):
    def __init__(self, bus, manager):
        super().__init__(bus, "/org/dorvatak/Test")
        self.manager = manager

    @dbus.service.method("org.dorvatak.Test", in_signature="b")
    def Sleep(self, before):
        self.manager.PrepareForSleep(bool(before))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    Control(bus, Manager(bus, "/org/freedesktop/login1"))
    name = dbus.service.BusName("org.freedesktop.login1", bus)  # noqa: F841 (held while the loop runs)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
