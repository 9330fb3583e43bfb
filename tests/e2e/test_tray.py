#!/usr/bin/env python3
"""The status icon on the session bus, its menu, the focus shortcut, and notifications."""
import json
import subprocess
import time

import dbus

from harness import HERE, AppServer, Session, check, main, terminate, wait_until

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
WATCHER = "org.kde.StatusNotifierWatcher"
ICON_PNG = HERE.parent.parent / "icons" / "32x32.png"


def started(s, watcher=True):
    if watcher:
        s.start_tray_watcher()
    server = AppServer().start()
    shell = s.launch()
    window = s.find_window()
    server.wait_loaded()
    return server, shell, window


def call(server, command, args="{}"):
    return server.evaluate(
        f"return await window.dorvatak.invoke({json.dumps(command)}, {args}).then(v => ['ok', v], e => ['err', e]);")


class Tray:
    """The shell's status icon as a panel sees it through the watcher."""

    def __init__(self, s):
        self.bus = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"])
        self.name, self.path = self.wait_registered()
        self.item = self.bus.get_object(self.name, self.path)

    def registered(self):
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        return [str(item) for item in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                                   dbus_interface=dbus.PROPERTIES_IFACE)]

    def wait_registered(self):
        items = wait_until(self.registered, 15, what="the status icon on the watcher")
        check(len(items) == 1, f"registered items: {items}")
        name, path = items[0].split("/", 1)
        return name, "/" + path

    def properties(self):
        return self.item.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)

    def texts(self):
        p = self.properties()
        tooltip = p["ToolTip"]
        return {"title": str(p["Title"]), "label": str(p["XAyatanaLabel"]), "tooltip": str(tooltip[2]),
                "tooltip_text": str(tooltip[3])}

    def menu(self):
        return self.bus.get_object(self.name, str(self.properties()["Menu"]))

    def menu_items(self):
        """[(id, properties)] of the top level of the menu, in order."""
        _, (_, _, children) = self.menu().GetLayout(0, -1, [], dbus_interface=MENU)
        return [(int(child[0]), {str(k): v for k, v in child[1].items()}) for child in children]

    def click(self, label):
        ids = [item_id for item_id, props in self.menu_items() if props.get("label") == label]
        check(len(ids) == 1, f"menu items labelled {label!r}: {self.menu_items()}")
        self.menu().Event(ids[0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0), dbus_interface=MENU)


def icon_argb():
    raw = subprocess.run(["convert", str(ICON_PNG), "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    argb = bytearray()
    for i in range(0, len(raw), 4):
        r, g, b, a = raw[i:i + 4]
        argb += bytes((a, r, g, b))
    return bytes(argb)


def case_item_on_the_watcher():
    with Session() as s:
        server, shell, window = started(s)
        tray = Tray(s)
        p = tray.properties()
        check(str(p["Id"]) == "dorvatak-tray", f"Id {p['Id']!r}")
        check(str(p["Status"]) == "Active", f"Status {p['Status']!r}")
        check(bool(p["ItemIsMenu"]), "ItemIsMenu is false: a left click would not open the menu")
        check(tray.texts() == {"title": "", "label": "", "tooltip": "DorvaTak", "tooltip_text": ""},
              f"texts at start: {tray.texts()}")
        pixmaps = {(int(w), int(h)): bytes(bytearray(data)) for w, h, data in p["IconPixmap"]}
        check(pixmaps.get((32, 32)) == icon_argb(), "the 32×32 pixmap is not the default window icon's pixels")
        for size in (16, 22, 24, 48):
            check(len(pixmaps.get((size, size), b"")) == size * size * 4, f"no {size}×{size} pixmap: {list(pixmaps)}")

        items = tray.menu_items()
        labels = [props.get("label") for _, props in items]
        check(labels == ["DorvaTak'ı Aç", "Çıkış"], f"menu labels {labels}")
        for _, props in items:
            check(props.get("enabled", True) and props.get("visible", True), f"item not usable: {props}")
            check("shortcut" not in props and "type" not in props, f"item has more than a text: {props}")
        terminate(shell)


def case_set_tray_title_on_the_bus():
    with Session() as s:
        server, shell, window = started(s)
        tray = Tray(s)
        long_text = "  " + "DorvaTak çalıyor: Bach, Goldberg Çeşitlemeleri — " * 400 + "  "
        for text in (long_text, " Müzik ♫ 日本語 🎵 \t", "a_b <b>&amp;</b>", ""):
            check(call(server, "set_tray_title", json.dumps({"text": text})) == ["ok", None], f"reply for {text[:20]!r}")
            want = {"title": text, "label": text, "tooltip": text, "tooltip_text": ""}
            wait_until(lambda: tray.texts() == want, 10, what=f"the title {text[:30]!r}")
        terminate(shell)


def case_show_item_shows_a_hidden_window():
    with Session() as s:
        server, shell, window = started(s)
        tray = Tray(s)
        for hide in ("hide_window", None):
            if hide:
                check(call(server, hide, '{"label": "main"}') == ["ok", None], "hide_window")
                wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
            tray.click("DorvaTak'ı Aç")
            wait_until(lambda: s.is_mapped(window), 10, what="the window to show")
            wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
        terminate(shell)


def case_quit_item_exits_with_the_state_written():
    with Session() as s:
        server, shell, window = started(s)
        tray = Tray(s)
        check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        tray.click("Çıkış")
        shell.wait(20)
        check(shell.returncode == 0, f"exit status {shell.returncode}: {shell.stderr.read()!r}")
        state = json.loads(s.state_file().read_text())
        check(state["main"]["visible"] is False, f"state {state}")


def case_item_registers_again_when_the_watcher_restarts():
    with Session() as s:
        server, shell, window = started(s)
        tray = Tray(s)
        watcher = next(p for p in s.processes if "status_notifier_watcher.py" in " ".join(p.args))
        watcher.terminate()
        watcher.wait(5)
        s.start_tray_watcher()
        again = Tray(s)
        check((again.name, again.path) == (tray.name, tray.path), "another item registered after the restart")
        check(again.texts()["tooltip"] == "DorvaTak", f"texts {again.texts()}")
        terminate(shell)


def case_runs_without_any_panel():
    # No watcher on the bus and no system tray: the shell still runs, and SIGTERM ends it.
    with Session() as s:
        server, shell, window = started(s, watcher=False)
        check(call(server, "set_tray_title", '{"text": "x"}') == ["ok", None], "set_tray_title")
        status, out, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err!r}")


# The focus shortcut ------------------------------------------------------------------------

def listen_for_focus(server):
    server.evaluate("window.__focus = []; "
                    "await window.dorvatak.listen('dt-toggle-focus', e => window.__focus.push(e.payload)); "
                    "return true;")


def focus_events(server):
    return server.evaluate("return window.__focus;")


def press(s, *keys):
    s.x("xdotool", "key", *keys)


def case_shortcut_reaches_the_page_once_per_press():
    with Session() as s:
        server, shell, window = started(s)
        listen_for_focus(server)
        expected = 0

        def pressed_once(what):
            nonlocal expected
            press(s, "ctrl+alt+p")
            expected += 1
            wait_until(lambda: len(focus_events(server)) >= expected, 10, what=f"the event {what}")
            # The next press is the marker: had the release or anything else sent an event,
            # the page would hold more than one per press by the time the marker arrives.

        pressed_once("with the window in front")
        # Control+P and Alt+P alone are not the shortcut; the press after them is the marker.
        press(s, "ctrl+p")
        press(s, "alt+p")
        pressed_once("after ctrl+p and alt+p")
        press(s, "Num_Lock")
        pressed_once("with Num Lock on")
        press(s, "Caps_Lock")
        pressed_once("with Num Lock and Caps Lock on")
        press(s, "Num_Lock")
        pressed_once("with Caps Lock on")
        press(s, "Caps_Lock")
        check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        pressed_once("with the window hidden")
        check(not s.is_mapped(window), "the shortcut showed the window by itself")
        time.sleep(1)  # room for any stray event of the last press's release
        events = focus_events(server)
        check(events == [None] * expected, f"events {events}, {expected} expected")
        terminate(shell)


def case_shortcut_held_by_another_program():
    with Session() as s:
        holder = s.start_helper("hold_key_grab.py")
        check(holder.stdout.readline().strip() == "grabbed", "the helper did not take the grab")
        shell = s.launch()
        out, err = shell.communicate(timeout=30)
        check(shell.returncode == 101, f"exit status {shell.returncode}")
        check(err.startswith("DorvaTak masaüstü derlenemedi: "), f"diagnostic: {err!r}")
        check("ctrl+alt+p" in err, f"the diagnostic does not name the shortcut: {err!r}")


# Notifications -------------------------------------------------------------------------------

def notifications(log):
    return [json.loads(line) for line in log.read_text().splitlines() if json.loads(line)["call"] == "Notify"]


def case_page_notification_reaches_the_server_and_a_click_shows_the_window():
    with Session() as s:
        _, log = s.start_notification_server()
        server, shell, window = started(s)
        check(server.evaluate("return Notification.permission;") == "granted", "permission is not granted at start")
        # WebKit only passes a request on from a user's gesture (and answers "denied"
        # without one); the shell then grants it to the application's origin.
        server.evaluate("window.__answer = null; document.onclick = async () => "
                        "{ window.__answer = await Notification.requestPermission(); }; return true;")
        s.x("xdotool", "mousemove", "--window", window, "200", "200", "click", "1")
        answer = wait_until(lambda: server.evaluate("return window.__answer;"), 10, what="the permission's answer")
        check(answer == "granted", f"requestPermission after a click: {answer!r}")
        server.evaluate("window.__clicked = 0; const n = new Notification('Yeni parça', {body: 'Bach — Air'}); "
                        "n.onclick = () => window.__clicked++; window.__n = n; return true;")
        shown = wait_until(lambda: notifications(log), 10, what="the notification on the server")
        check((shown[0]["summary"], shown[0]["body"]) == ("Yeni parça", "Bach — Air"), f"notification {shown[0]}")
        check(shown[0]["app_name"] == "DorvaTak", f"app name {shown[0]['app_name']!r}")
        check("default" in shown[0]["actions"], f"no click action: {shown[0]['actions']}")

        check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        bus = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"])
        bus.get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications").Click(
            dbus.UInt32(shown[0]["id"]), dbus_interface="org.dorvatak.Test")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to show after the click")
        wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
        wait_until(lambda: server.evaluate("return window.__clicked;") == 1, 10, what="the page's click handler")
        terminate(shell)


if __name__ == "__main__":
    main(globals())
