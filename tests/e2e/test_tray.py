#!/usr/bin/env python3
"""The status icon on the session bus, its menu, the focus shortcut, and notifications."""
import json
import subprocess
import time

import dbus

from harness import HERE, AppServer, Session, check, invoke as call, main, start_with_app, terminate, wait_until

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
WATCHER = "org.kde.StatusNotifierWatcher"
ICON_PNG = HERE.parent.parent / "icons" / "32x32.png"


def started(s, watcher=True):
    if watcher:
        s.start_tray_watcher()
    return start_with_app(s)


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
        try:
            self.menu().Event(ids[0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0), dbus_interface=MENU)
        except dbus.exceptions.DBusException as error:
            # "Çıkış" may end the shell before its answer to the click leaves.
            if error.get_dbus_name() != "org.freedesktop.DBus.Error.NoReply" or label != "Çıkış":
                raise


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


def start_system_tray(s):
    """An XEmbed system tray (a panel of the kind that knows no status notifier items)."""
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                             "--height", "24"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.processes.append(tray)
    wait_until(lambda: s.x("xdotool", "search", "--class", "trayer", check_status=False).stdout.strip(), 10,
               what="the system tray")


def embedded_icons(s):
    return s.x("xdotool", "search", "--onlyvisible", "--classname", "dorvatak-tray", check_status=False).stdout.split()


def case_xembed_icon_while_no_panel_shows_items():
    with Session() as s:
        start_system_tray(s)
        server, shell, window = started(s)
        Tray(s)
        # A panel shows the item: no second icon in the system tray.
        time.sleep(1)
        check(embedded_icons(s) == [], "an XEmbed icon beside the status notifier item")
        watcher = next(p for p in s.processes if "status_notifier_watcher.py" in " ".join(p.args))
        watcher.terminate()
        watcher.wait(5)
        icon = wait_until(lambda: embedded_icons(s), 10, what="the XEmbed icon once the watcher is gone")[0]
        # A left click opens the menu; its last item quits.
        s.x("xdotool", "mousemove", "--window", icon, "8", "8", "click", "1")
        shown = lambda: s.x("xdotool", "search", "--onlyvisible", "--class", "com.dorvatak.app",
                            check_status=False).stdout.split()
        wait_until(lambda: len(shown()) > 1, 10, what="the menu beside the window")
        s.x("xdotool", "key", "Up", "Return")
        shell.wait(20)
        check(shell.returncode == 0, f"exit status {shell.returncode}")
        check(s.state_file().exists(), "no state file after quitting from the XEmbed icon's menu")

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


HELD_TEXT = "Ctrl+Alt+P kısayolu başka bir uygulama tarafından kullanılıyor; DorvaTak kısayolsuz çalışıyor."


def check_runs_without_the_shortcut(s, server, shell, window, log, detail):
    """One notification with the text, the page still at work, and one line on standard error."""
    shown = wait_until(lambda: notifications(log), 15, what="the notification about the shortcut")
    check((shown[0]["summary"], shown[0]["body"]) == ("DorvaTak", HELD_TEXT), f"notification {shown[0]}")
    # The page is told as well, also when the refusal came after it had loaded.
    wait_until(lambda: server.evaluate("return window.dorvatak.desktop.shortcut;") == "held", 10,
               what="the page told that the shortcut is held")
    check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "the page cannot call the shell")
    wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
    check(call(server, "show_window", '{"label": "main"}') == ["ok", None], "show_window")
    wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
    check(len(notifications(log)) == 1, f"notifications: {notifications(log)}")
    status, out, err = terminate(shell)
    check(status == 0 and out == "", f"exit {status}, output {out!r}")
    lines = err.splitlines()
    check(len(lines) == 1 and lines[0].startswith(HELD_TEXT + " (") and detail in lines[0],
          f"standard error: {err!r}")


def case_shortcut_held_by_another_program():
    with Session() as s:
        holder = s.start_helper("hold_key_grab.py")
        check(holder.stdout.readline().strip() == "grabbed", "the helper did not take the grab")
        _, log = s.start_notification_server()
        server, shell, window = started(s)
        check_runs_without_the_shortcut(s, server, shell, window, log, "ctrl+alt+p")


def case_shortcut_refused_by_the_portal():
    with Session() as s:
        portal_log = s.root / "portal.jsonl"
        portal_log.touch()
        s.start_helper("shortcut_portal.py", str(portal_log), "--refuse", bus_name="org.freedesktop.portal.Desktop")
        _, log = s.start_notification_server()
        s.start_tray_watcher()
        server = AppServer().start()
        shell = s.launch(extra_env={"WAYLAND_DISPLAY": "wayland-dorvatak-test", "XDG_SESSION_TYPE": "wayland"})
        window = s.find_window()
        server.wait_loaded()
        check_runs_without_the_shortcut(s, server, shell, window, log, "portal")

# No panel at all -----------------------------------------------------------------------------

def window_manager_state(s, window):
    """'hidden' when the window manager no longer manages the window (withdrawn), 'minimized'
    when it keeps it iconified in the task list, 'normal' otherwise."""
    clients = s.x("xprop", "-root", "_NET_CLIENT_LIST").stdout.split("#", 1)[-1]
    if f"{int(window):#x}" not in [c.strip() for c in clients.split(",")]:
        return "hidden"
    if "_NET_WM_STATE_HIDDEN" in s.x("xprop", "-id", window, "_NET_WM_STATE").stdout:
        return "minimized"
    return "normal"


def case_close_minimizes_while_no_panel_shows_the_icon():
    with Session() as s:
        server, shell, window = started(s, watcher=False)
        for attempt in range(2):
            s.x("wmctrl", "-c", "DorvaTak")
            wait_until(lambda: window_manager_state(s, window) == "minimized", 10, what="the window to minimize")
            check(shell.poll() is None, "closing the window ended the process")
            # It stays in the task switcher: a click there, or a second launch, brings it back.
            s.x("wmctrl", "-a", "DorvaTak")
            wait_until(lambda: window_manager_state(s, window) == "normal" and s.is_mapped(window), 10,
                       what="the window to come back from the task list")
        # A panel appears: closing hides the window again, behind the icon.
        s.start_tray_watcher()
        s.wait_for_status_icon()
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: window_manager_state(s, window) == "hidden", 10, what="the window to hide")
        second = s.launch()
        second.communicate(timeout=20)
        wait_until(lambda: window_manager_state(s, window) == "normal", 10, what="the window to come back")
        # The panel goes away again: closing minimizes once the icon hears it is not shown.
        watcher = next(p for p in s.processes if "status_notifier_watcher.py" in " ".join(p.args))
        watcher.terminate()
        watcher.wait(5)
        time.sleep(1)
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: window_manager_state(s, window) == "minimized", 10, what="the window to minimize")
        # An old-style system tray takes the icon in: that is a way back too.
        start_system_tray(s)
        wait_until(lambda: embedded_icons(s), 10, what="the icon in the system tray")
        s.x("wmctrl", "-a", "DorvaTak")
        wait_until(lambda: window_manager_state(s, window) == "normal", 10, what="the window to come back")
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: window_manager_state(s, window) == "hidden", 10, what="the window to hide behind the tray")
        status, _, _ = terminate(shell)
        check(status == 0, f"exit {status}")


def case_shortcut_through_the_portal_in_a_wayland_session():
    # In a Wayland session X11 grabs only see keys while the shell's own window has the
    # focus; the desktop portal binds the shortcut for the whole session instead.
    with Session() as s:
        log = s.root / "portal.jsonl"
        log.touch()
        s.start_helper("shortcut_portal.py", str(log), bus_name="org.freedesktop.portal.Desktop")
        server = AppServer().start()
        shell = s.launch(extra_env={"WAYLAND_DISPLAY": "wayland-dorvatak-test", "XDG_SESSION_TYPE": "wayland"})
        s.find_window()
        server.wait_loaded()
        bound = wait_until(lambda: [json.loads(line) for line in log.read_text().splitlines()], 10,
                           what="the shortcut bound through the portal")
        check(len(bound) == 1 and bound[0]["trigger"] == "CTRL+ALT+p", f"bound {bound}")
        check(server.evaluate("return window.dorvatak.desktop.shortcut;") == "portal", "the page's record")
        listen_for_focus(server)
        # The key grab is not taken: another program may hold the combination on X11.
        check(s.start_helper("hold_key_grab.py").stdout.readline().strip() == "grabbed",
              "the shell holds the X11 grab in a Wayland session")
        bus = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"])
        portal = bus.get_object("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop")
        for expected in (1, 2):
            portal.Press(bound[0]["id"], dbus_interface="org.dorvatak.Test")
            wait_until(lambda: len(focus_events(server)) >= expected, 10, what=f"event {expected} from the portal")
        time.sleep(1)
        check(focus_events(server) == [None, None], f"events {focus_events(server)}")
        status, out, err = terminate(shell)
        check(status == 0 and err == "", f"exit {status}, diagnostics {err!r}")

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
        # The application's icon and desktop entry, so that any server shows whose it is.
        check(shown[0]["app_icon"] == "com.dorvatak.app" and "desktop-entry" in shown[0]["hints"],
              f"icon {shown[0]['app_icon']!r}, hints {shown[0]['hints']}")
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


MESSAGE_TYPES = json.dumps({"types": [
    {"id": "message", "actions": [{"id": "reply", "title": "Yanıtla", "foreground": True},
                                  {"id": "read", "title": "Okundu"}]}]})


def buttons(notification):
    """The (key, label) pairs of a notification's actions beyond the click on its body."""
    actions = notification["actions"]
    return [pair for pair in zip(actions[0::2], actions[1::2]) if pair[0] != "default"]


def press_button(s, notification_id, key):
    bus = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"])
    bus.get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications").Invoke(
        dbus.UInt32(notification_id), key, dbus_interface="org.dorvatak.Test")


def listen_for_actions(server):
    server.evaluate("window.__actions = []; "
                    "await window.dorvatak.listen('dt-notification-action', e => window.__actions.push(e.payload)); "
                    "return true;")


def case_notification_buttons_reach_the_page_and_a_foreground_one_shows_the_window():
    with Session() as s:
        _, log = s.start_notification_server()
        server, shell, window = started(s)
        check(call(server, "notification.register_action_types", MESSAGE_TYPES) == ["ok", None], "register")
        listen_for_actions(server)
        got = call(server, "notification.notify", '{"title": "Ayşe", "body": "Geliyor musun?", "actionTypeId": "message"}')
        check(got[0] == "ok", f"notify: {got}")
        shown = wait_until(lambda: notifications(log), 10, what="the notification on the server")[-1]
        check(buttons(shown) == [("reply", "Yanıtla"), ("read", "Okundu")], f"buttons: {shown['actions']}")
        check("default" in shown["actions"], f"no click action: {shown['actions']}")
        plain = call(server, "notification.notify", '{"title": "Düz"}')
        wait_until(lambda: len(notifications(log)) == 2, 10, what="the plain notification")
        check(buttons(notifications(log)[-1]) == [], f"a plain notification has buttons: {notifications(log)[-1]}")

        # A background action: the page hears it, the window stays where it is.
        check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        press_button(s, shown["id"], "read")
        events = wait_until(lambda: server.evaluate("return window.__actions;"), 10, what="the page's event")
        check(events == [{"id": got[1], "actionTypeId": "message", "actionId": "read"}], f"event: {events}")
        check(not s.is_mapped(window), "a background action showed the window")

        # A foreground action brings the window forward as well.
        again = call(server, "notification.notify", '{"title": "Ayşe", "actionTypeId": "message"}')
        wait_until(lambda: len(notifications(log)) == 3, 10, what="the third notification")
        press_button(s, notifications(log)[-1]["id"], "reply")
        wait_until(lambda: len(server.evaluate("return window.__actions;")) == 2, 10, what="the second event")
        check(server.evaluate("return window.__actions;")[1] == {"id": again[1], "actionTypeId": "message",
                                                                 "actionId": "reply"}, "the foreground event")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to show after a foreground action")
        wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
        check(plain[0] == "ok", f"plain notify: {plain}")
        terminate(shell)


def case_notification_server_replaced_while_the_shell_runs():
    with Session() as s:
        _, first_log = s.start_notification_server("--no-actions", "--name", "plain", log_name="first.jsonl")
        server, shell, window = started(s)
        check(call(server, "notification.register_action_types", MESSAGE_TYPES) == ["ok", None], "register")
        got = call(server, "notification.notify", '{"title": "a", "actionTypeId": "message"}')
        check(got[0] == "ok", f"notify: {got}")
        shown = wait_until(lambda: notifications(first_log), 10, what="the notification on the first server")
        check(buttons(shown[-1]) == [], f"buttons sent to a server without actions: {shown[-1]['actions']}")

        bus = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"])
        bus.get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications").Quit(
            dbus_interface="org.dorvatak.Test")
        wait_until(lambda: not s.bus_name_owned("org.freedesktop.Notifications"), 10, what="the first server to go")
        _, second_log = s.start_notification_server(log_name="second.jsonl")

        # The shell learns of the new server by itself; until it has, a notification goes
        # out without buttons, so each try is one more notification.
        def with_buttons():
            answer = call(server, "notification.notify", '{"title": "b", "actionTypeId": "message"}')
            check(answer[0] == "ok", f"notify to the second server: {answer}")
            return [n for n in notifications(second_log) if buttons(n)]
        wait_until(with_buttons, 15, what="buttons on the second server's notifications")
        check(len(notifications(first_log)) == 1, "the first server got more after it went")
        terminate(shell)


def case_notification_operations():
    with Session() as s:
        _, log = s.start_notification_server()
        server, shell, window = started(s)
        answers = [
            ("notification.is_permission_granted", "{}", ["ok", True]),
            ("notification.request_permission", "{}", ["ok", "granted"]),
            ("notification.permission_state", "{}", ["ok", "granted"]),
            ("notification.check_permissions", "{}", ["ok", {"display": "granted"}]),
            ("notification.pending", "{}", ["ok", []]),
            ("notification.list_channels", "{}", ["ok", []]),
            ("notification.notify", "{}", ["err", "invalid args `title` for command `notification.notify`: "
                                                  "command notification.notify missing required key title"]),
            ("notification.notify", '{"title": 1}', ["err", "invalid args `title` for command `notification.notify`: "
                                                            "invalid type: integer `1`, expected a string"]),
            ("notification.show", '{"title": "t", "body": false}',
             ["err", "invalid args `body` for command `notification.show`: invalid type: boolean `false`, "
                     "expected a string"]),
            ("notification.batch", '{"notifications": 3}',
             ["err", "invalid args `notifications` for command `notification.batch`: invalid type: integer `3`, "
                     "expected a sequence"]),
            ("notification.batch", '{"notifications": [{"title": "a"}, {}]}',
             ["err", "invalid args `title` for command `notification.batch`: "
                     "command notification.batch missing required key title"]),
            ("notification.cancel", '{"notifications": ["a"]}',
             ["err", "invalid args `notifications` for command `notification.cancel`: invalid type: string \"a\", "
                     "expected an integer"]),
        ]
        for command, args, want in answers:
            got = call(server, command, args)
            check(got == want, f"{command} {args}: {got}")
        check(notifications(log) == [], "a rejected call reached the server")

        first = call(server, "notification.notify", '{"title": "Başlık", "body": "Gövde", "icon": "dialog-information"}')
        check(first[0] == "ok" and isinstance(first[1], int), f"notify: {first}")
        shown = wait_until(lambda: notifications(log), 10, what="the notification on the server")
        check((shown[0]["summary"], shown[0]["body"], shown[0]["app_icon"]) ==
              ("Başlık", "Gövde", "dialog-information"), f"notification {shown[0]}")
        # The same id replaces the notification on the screen.
        again = call(server, "notification.notify", json.dumps({"title": "İkinci", "id": first[1]}))
        check(again == first, f"replacing notify: {again}")
        shown = wait_until(lambda: notifications(log)[1:], 10, what="the replacement")
        check((shown[0]["replaces_id"], shown[0]["summary"], shown[0]["body"]) ==
              (notifications(log)[0]["id"], "İkinci", ""), f"replacement {shown[0]}")
        batch = call(server, "notification.batch", '{"notifications": [{"title": "a"}, {"title": "b", "body": "c"}]}')
        check(batch[0] == "ok" and len(batch[1]) == 2 and first[1] not in batch[1], f"batch: {batch}")
        active = call(server, "notification.active")
        check(active[0] == "ok" and [n["id"] for n in active[1]] == [first[1], *batch[1]], f"active: {active}")
        check([n["title"] for n in active[1]] == ["İkinci", "a", "b"], f"active titles: {active}")
        check(call(server, "notification.cancel", json.dumps({"notifications": [batch[1][0]]})) == ["ok", None], "cancel")
        check(call(server, "notification.remove_active", json.dumps({"notifications": [{"id": batch[1][1]}]})) ==
              ["ok", None], "remove_active")
        active = call(server, "notification.active")
        check([n["id"] for n in active[1]] == [first[1]], f"active after cancel: {active}")
        closes = [json.loads(line) for line in log.read_text().splitlines() if '"CloseNotification"' in line]
        check(len(closes) == 2, f"close calls on the server: {closes}")

        # A click on it brings the hidden window back.
        check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        bus = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"])
        bus.get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications").Click(
            dbus.UInt32(notifications(log)[0]["id"]), dbus_interface="org.dorvatak.Test")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to show after the click")
        wait_until(lambda: call(server, "notification.active") == ["ok", []], 10, what="the clicked one to close")
        terminate(shell)


PAGE_TRAY = """
const inv = (c, a) => window.dorvatak.invoke(c, a);
const play = await inv('menu.new', {kind: 'item', id: 'play', text: 'Çal_ma'});
const loop = await inv('menu.new', {kind: 'check', id: 'loop', text: 'Döngü', checked: true});
const quit = await inv('menu.new', {kind: 'item', id: 'quit', text: 'Kapat'});
const menu = await inv('menu.new', {kind: 'menu', items: [play.handle, loop.handle, quit.handle]});
window.__menuEvents = [];
await window.dorvatak.listen('dt-menu-item', e => window.__menuEvents.push(e.payload));
window.__menu = menu.handle;
return await inv('tray.new', {id: 'player', menu: menu.handle, tooltip: 'Oynatıcı', title: 'Bach'});
"""


def item_at(shell_tray, item):
    tray = Tray.__new__(Tray)
    tray.bus = shell_tray.bus
    name, path = item.split("/", 1)
    tray.name, tray.path = name, "/" + path
    tray.item = tray.bus.get_object(tray.name, tray.path)
    return tray


def page_trays(shell_tray):
    """The page's icons that are on the bus. A watcher keeps listing an icon that left while its
    connection stays, as panels' watchers do; such an icon no longer answers."""
    items = [item_at(shell_tray, item) for item in shell_tray.registered() if not item.endswith(shell_tray.path)]
    return [tray for tray in items if not gone(tray)]


def page_tray(shell_tray):
    trays = wait_until(lambda: page_trays(shell_tray), 10, what="the page's icon on the watcher")
    check(len(trays) == 1, f"page icons: {[t.path for t in trays]}")
    return trays[0]


def gone(tray):
    try:
        tray.properties()
    except dbus.DBusException:
        return True
    return False


def case_page_tray_operations():
    with Session() as s:
        server, shell, window = started(s)
        shell_tray = Tray(s)
        created = server.evaluate(PAGE_TRAY)
        check(created["id"] == "player" and isinstance(created["handle"], int), f"tray.new: {created}")
        tray = page_tray(shell_tray)
        p = tray.properties()
        check((str(p["Id"]), str(p["Title"]), str(p["ToolTip"][2])) == ("player", "Bach", "Oynatıcı"), f"props {p}")
        check(any(int(w) == 32 for w, _, _ in p["IconPixmap"]), "the page's icon has not the window icon by default")
        items = tray.menu_items()
        check([props.get("label") for _, props in items] == ["Çal__ma", "Döngü", "Kapat"], f"menu {items}")
        check(items[1][1].get("toggle-type") == "checkmark" and items[1][1].get("toggle-state") == 1,
              f"check item {items[1]}")

        tray.click("Çal__ma")
        wait_until(lambda: server.evaluate("return window.__menuEvents;") == [{"id": "play"}], 10,
                   what="the page's menu event")
        tray.click("Döngü")
        wait_until(lambda: tray.menu_items()[1][1].get("toggle-state") == 0, 10, what="the check item to clear")

        h = created["handle"]
        steps = [
            ("tray.new", '{"id": "player"}', ["err", "invalid args `id` for command `tray.new`: "
                                                    "a tray icon with the id player exists already"]),
            ("tray.new", '{"id": "dorvatak-tray"}', ["err", "invalid args `id` for command `tray.new`: "
                                                           "a tray icon with the id dorvatak-tray exists already"]),
            ("tray.new", '{"menu": 999}', ["err", "invalid args `menu` for command `tray.new`: "
                                                "there is no resource with the handle 999"]),
            ("tray.get_by_id", '{"id": "player"}', ["ok", {"handle": h, "id": "player"}]),
            ("tray.get_by_id", '{"id": "dorvatak-tray"}', ["ok", None]),
            ("tray.get_by_id", '{"id": "nothing"}', ["ok", None]),
            ("tray.remove_by_id", '{"id": "dorvatak-tray"}', ["err", "invalid args `id` for command `tray.remove_by_id`: "
                                                                   "the tray icon dorvatak-tray is the shell's own"]),
            ("tray.set_title", json.dumps({"handle": h, "title": "Mozart"}), ["ok", None]),
            ("tray.set_tooltip", json.dumps({"handle": h, "tooltip": None}), ["ok", None]),
            ("tray.set_visible", json.dumps({"handle": h, "visible": False}), ["ok", None]),
            ("tray.set_show_menu_on_left_click", json.dumps({"handle": h, "enable": False}), ["ok", None]),
            ("tray.set_icon_as_template", json.dumps({"handle": h, "asTemplate": True}), ["ok", None]),
            ("tray.set_temp_dir_path", json.dumps({"handle": h, "path": "/tmp"}), ["ok", None]),
            ("tray.set_visible", json.dumps({"handle": h}), ["err", "invalid args `visible` for command "
                                                                    "`tray.set_visible`: command tray.set_visible "
                                                                    "missing required key visible"]),
            ("tray.set_title", json.dumps({"handle": server.evaluate("return window.__menu;"), "title": "x"}),
             ["err", f"invalid args `handle` for command `tray.set_title`: the resource with the handle "
                     f"{server.evaluate('return window.__menu;')} is a menu, not a tray icon"]),
        ]
        for command, args, want in steps:
            got = call(server, command, args)
            check(got == want, f"{command} {args}: {got}")
        p = tray.properties()
        check((str(p["Title"]), str(p["XAyatanaLabel"]), str(p["ToolTip"][2]), str(p["Status"]), bool(p["ItemIsMenu"]))
              == ("Mozart", "Mozart", "", "Passive", False), f"after the changes: {p}")
        # The shell's own icon is not touched by any of it.
        check(shell_tray.texts()["tooltip"] == "DorvaTak", f"the shell's icon changed: {shell_tray.texts()}")

        icon = server.evaluate("const i = await window.dorvatak.invoke('image.new', "
                               "{rgba: [255, 0, 0, 255, 0, 255, 0, 128], width: 2, height: 1}); "
                               f"await window.dorvatak.invoke('tray.set_icon', {{handle: {h}, icon: i.handle}}); "
                               "return i.handle;")
        pixmaps = {(int(w), int(ht)): bytes(bytearray(d)) for w, ht, d in tray.properties()["IconPixmap"]}
        check(pixmaps.get((2, 1)) == bytes([255, 255, 0, 0, 128, 0, 255, 0]), f"pixmaps {list(pixmaps)}")
        check(call(server, "tray.set_menu", json.dumps({"handle": h, "menu": None})) == ["ok", None], "set_menu null")
        wait_until(lambda: tray.menu_items() == [], 10, what="the menu to go")
        del icon

        check(call(server, "tray.remove_by_id", '{"id": "player"}') == ["ok", None], "remove_by_id")
        wait_until(lambda: gone(tray), 10, what="the page's icon to leave the bus")
        check(call(server, "tray.get_by_id", '{"id": "player"}') == ["ok", None], "get_by_id after removal")
        check(call(server, "tray.set_title", json.dumps({"handle": h, "title": "x"})) ==
              ["err", f"invalid args `handle` for command `tray.set_title`: the resource with the handle {h} "
                      "has been released"], "a removed icon's handle")
        check(not gone(shell_tray), "the shell's own icon left the bus")

        # The icons of a page go with it.
        server.evaluate(PAGE_TRAY)
        tray = page_tray(shell_tray)
        server.evaluate("setTimeout(() => location.reload(), 50); return true;")
        server.wait_loaded(2)
        wait_until(lambda: gone(tray), 10, what="the reloaded page's icon to leave the bus")

        # An item "quit" in any menu of the application quits, as the tray's own does.
        server.evaluate(PAGE_TRAY)
        page_tray(shell_tray).click("Kapat")
        shell.wait(20)
        check(shell.returncode == 0, f"exit status {shell.returncode}")
        check(s.state_file().exists(), "no state file after quitting from the page's menu")


if __name__ == "__main__":
    main(globals())
