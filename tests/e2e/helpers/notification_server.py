#!/usr/bin/env python3
"""An org.freedesktop.Notifications server that records what it receives.

Every Notify call is appended as one JSON line to the file named on the command line, with
the actions (buttons) it was sent. The test can click a notification as a user would through
org.dorvatak.Test.Click(id), which sends the default action and closes the notification, as
notification servers do, press one of its buttons through org.dorvatak.Test.Invoke(id, key),
and end the server through org.dorvatak.Test.Quit(), as a desktop replacing its server does.

  notification_server.py LOG [--name NAME] [--no-actions]

--no-actions leaves "actions" out of the capabilities, as servers that show no buttons do;
--name is the name GetServerInformation answers (default "recorder").
"""
import argparse
import json

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
IFACE = "org.freedesktop.Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, log_path, name, actions, loop):
        super().__init__(bus, PATH)
        self.log_path = log_path
        self.name = name
        self.actions = actions
        self.loop = loop
        self.next_id = 1
        self.open = set()

    def record(self, entry):
        with open(self.log_path, "a") as log:
            log.write(json.dumps(entry) + "\n")

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        notification_id = replaces_id or self.next_id
        if not replaces_id:
            self.next_id += 1
        self.open.add(notification_id)
        self.record({"call": "Notify", "id": int(notification_id), "app_name": str(app_name),
                     "replaces_id": int(replaces_id), "app_icon": str(app_icon), "summary": str(summary),
                     "body": str(body), "actions": [str(a) for a in actions],
                     "hints": sorted(str(k) for k in hints.keys())})
        return notification_id

    @dbus.service.method(IFACE, in_signature="u")
    def CloseNotification(self, notification_id):
        self.record({"call": "CloseNotification", "id": int(notification_id)})
        if notification_id in self.open:
            self.open.discard(notification_id)
            self.NotificationClosed(notification_id, 3)

    @dbus.service.method(IFACE, out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions", "icon-static"] if self.actions else ["body", "icon-static"]

    @dbus.service.method(IFACE, out_signature="ssss")
    def GetServerInformation(self):
        return (self.name, "dorvatak-tests", "1", "1.2")

    @dbus.service.signal(IFACE, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.method("org.dorvatak.Test", in_signature="u")
    def Click(self, notification_id):
        self.ActionInvoked(notification_id, "default")
        self.open.discard(notification_id)
        self.NotificationClosed(notification_id, 2)

    @dbus.service.method("org.dorvatak.Test", in_signature="us")
    def Invoke(self, notification_id, action_key):
        # A button press: servers report the key and then take the notification away.
        self.ActionInvoked(notification_id, action_key)
        self.open.discard(notification_id)
        self.NotificationClosed(notification_id, 2)

    @dbus.service.method("org.dorvatak.Test")
    def Quit(self):
        GLib.idle_add(self.loop.quit)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--name", default="recorder")
    parser.add_argument("--no-actions", action="store_true")
    options = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    server = Server(bus, options.log, options.name, not options.no_actions, loop)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    loop.run()
    del name, server


if __name__ == "__main__":
    main()
