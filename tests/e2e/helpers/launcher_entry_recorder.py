#!/usr/bin/env python3
"""Records every com.canonical.Unity.LauncherEntry Update signal on the session bus.

Each signal is appended as one JSON line to the file named on the command line: the sender,
the object path, the application's URI and the properties, as a dock that follows the Unity
launcher API receives them. It owns org.dorvatak.Test.LauncherEntry once it listens, so that
the test knows no signal can be missed from then on.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IFACE = "com.canonical.Unity.LauncherEntry"


def plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int64, dbus.Int32, dbus.UInt32, dbus.UInt64, dbus.Int16, dbus.UInt16, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


def main():
    log_path = sys.argv[1]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    def update(app_uri, properties, sender=None, path=None):
        # The type of each value is part of the interface: docks read count as an int64.
        entry = {"sender": str(sender), "path": str(path), "app_uri": str(app_uri),
                 "properties": {str(k): plain(v) for k, v in properties.items()},
                 "types": {str(k): type(v).__name__ for k, v in properties.items()}}
        with open(log_path, "a") as log:
            log.write(json.dumps(entry) + "\n")

    bus.add_signal_receiver(update, signal_name="Update", dbus_interface=IFACE, sender_keyword="sender",
                            path_keyword="path")
    # The match rule is in place once the bus has answered a call made after it.
    bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").GetId(dbus_interface="org.freedesktop.DBus")
    held = dbus.service.BusName("org.dorvatak.Test.LauncherEntry", bus)
    GLib.MainLoop().run()
    del held


if __name__ == "__main__":
    main()
