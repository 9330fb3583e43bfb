#!/usr/bin/env python3
"""A Plank dock on the session bus: its name and its client interface, with no items.

Plank shows the count a program sends in its launcher entry; the shell knows that the dock
runs by its name on the bus, and the test starts and ends this stand-in to see the shell
follow.
"""
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "net.launchpad.plank"
PATH = "/net/launchpad/plank/client"
IFACE = "net.launchpad.plank.Items"


class Items(dbus.service.Object):
    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetPersistentApplications(self):
        return dbus.Array([], signature="s")

    @dbus.service.method(IFACE, in_signature="", out_signature="as")
    def GetTransientApplications(self):
        return dbus.Array([], signature="s")

    @dbus.service.method(IFACE, in_signature="s", out_signature="b")
    def Add(self, uri):
        return False

    @dbus.service.method(IFACE, in_signature="s", out_signature="b")
    def Remove(self, uri):
        return False


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
items = Items(bus, PATH)
name = dbus.service.BusName(NAME, bus)
GLib.MainLoop().run()
