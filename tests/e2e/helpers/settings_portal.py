#!/usr/bin/env python3
"""The desktop portal's Settings service, with the one setting a desktop's light or dark style
is read from: org.freedesktop.appearance color-scheme (0 no preference, 1 dark, 2 light).

Arguments: the file each call is appended to (one JSON line per call), the setting's first
value, and "--old" for a portal from before ReadOne, which has only Read (answering the value
wrapped in one more variant). The test changes the setting through org.dorvatak.Test.Set(u),
which answers once SettingChanged is sent.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.Settings"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"


class OldPortal(dbus.service.Object):
    def __init__(self, bus, log_path, value):
        super().__init__(bus, PATH)
        self.log_path = log_path
        self.value = value

    def note(self, method, *args):
        with open(self.log_path, "a") as log:
            log.write(json.dumps({"method": method, "args": [str(a) for a in args]}) + "\n")

    def lookup(self, namespace, key):
        if namespace != NAMESPACE or key != KEY:
            raise dbus.exceptions.DBusException("Requested setting not found",
                                                name="org.freedesktop.portal.Error.NotFound")
        return dbus.UInt32(self.value)

    @dbus.service.method(IFACE, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        self.note("Read", namespace, key)
        value = self.lookup(namespace, key)
        # The older form: the value inside a variant inside the reply's variant.
        return dbus.UInt32(value, variant_level=2)

    @dbus.service.method(IFACE, in_signature="as", out_signature="a{sa{sv}}")
    def ReadAll(self, namespaces):
        self.note("ReadAll", *namespaces)
        return {NAMESPACE: {KEY: dbus.UInt32(self.value, variant_level=1)}}

    @dbus.service.signal(IFACE, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method("org.dorvatak.Test", in_signature="u")
    def Set(self, value):
        self.value = int(value)
        self.SettingChanged(NAMESPACE, KEY, dbus.UInt32(self.value, variant_level=1))


class Portal(OldPortal):
    @dbus.service.method(IFACE, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        self.note("ReadOne", namespace, key)
        return dbus.UInt32(self.lookup(namespace, key), variant_level=1)


def main():
    log_path, value = sys.argv[1], int(sys.argv[2])
    kind = OldPortal if "--old" in sys.argv[3:] else Portal
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = kind(bus, log_path, value)
    name = dbus.service.BusName(NAME, bus)
    GLib.MainLoop().run()
    del name, portal


if __name__ == "__main__":
    main()
