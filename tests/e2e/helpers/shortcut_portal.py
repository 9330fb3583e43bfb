#!/usr/bin/env python3
"""The desktop portal's GlobalShortcuts service, as a Wayland desktop offers it.

It binds whatever it is asked to bind and appends each bound shortcut to the file named on
the command line as a JSON line; with "--refuse" after the file it refuses every binding,
as a desktop does when the user says no. The test presses a bound shortcut through
org.dorvatak.Test.Press(id), which sends Activated and then Deactivated.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, response, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, log_path, refuse=False):
        super().__init__(bus, PATH)
        self.refuse = refuse
        self.bus = bus
        self.log_path = log_path
        self.sessions = []
        self.requests = []

    def answer(self, sender, token, results, response=0):
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
        request = Request(self.bus, path)
        self.requests.append(request)
        GLib.idle_add(lambda: request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
                      and False)
        return dbus.ObjectPath(path)

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        session = "/org/freedesktop/portal/desktop/session/%s/%s" % (sender[1:].replace(".", "_"),
                                                                     options["session_handle_token"])
        self.sessions.append(session)
        return self.answer(sender, options["handle_token"], {"session_handle": dbus.String(session)})

    @dbus.service.method(IFACE, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        with open(self.log_path, "a") as log:
            for shortcut_id, properties in shortcuts:
                log.write(json.dumps({"session": str(session), "id": str(shortcut_id),
                                      "trigger": str(properties.get("preferred_trigger", "")),
                                      "description": str(properties.get("description", ""))}) + "\n")
        if self.refuse:
            return self.answer(sender, options["handle_token"], {}, response=1)
        return self.answer(sender, options["handle_token"], {"shortcuts": dbus.Array(shortcuts, signature="(sa{sv})")})

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Deactivated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.method("org.dorvatak.Test", in_signature="s")
    def Press(self, shortcut_id):
        for session in self.sessions:
            self.Activated(dbus.ObjectPath(session), shortcut_id, dbus.UInt64(1), dbus.Dictionary({}, signature="sv"))
            self.Deactivated(dbus.ObjectPath(session), shortcut_id, dbus.UInt64(2),
                             dbus.Dictionary({}, signature="sv"))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == IFACE and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, sys.argv[1], refuse="--refuse" in sys.argv[2:])
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    GLib.MainLoop().run()
    del name, portal


if __name__ == "__main__":
    main()
