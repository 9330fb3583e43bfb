#!/usr/bin/env python3
"""The user's presence told to the page: away from the input (the X server's idle time), the
screen locked (the session's screen savers) and the system asleep (logind on a system bus)."""
import subprocess

import dbus

from harness import AppServer, Session, check, main, start_with_app, terminate, wait_until

FOREIGN_PORT = 47444  # the same host on another port is another origin
EVENTS = ("dt-idle", "dt-lock", "dt-suspend")
TEST = "org.dorvatak.Test"

SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


def listening(s, **launch):
    """The shell with the application, whose page notes every presence event it hears, and a
    frame of another origin inside it that notes whatever reaches it."""
    server, shell, window = start_with_app(s, **launch)
    foreign = AppServer(port=FOREIGN_PORT).start()
    server.evaluate("window.__heard = [];" + "".join(
        f"await window.dorvatak.listen('{name}', e => window.__heard.push(['{name}', e.payload]));" for name in EVENTS)
        + f"const f = document.createElement('iframe'); f.src = 'https://127.0.0.1:{FOREIGN_PORT}/';"
          "document.body.appendChild(f);")
    foreign.wait_loaded()
    foreign.evaluate("window.__messages = []; window.addEventListener('message', e => window.__messages.push(e.data));")
    return server, shell, foreign


def heard(server):
    return [tuple(event) for event in server.evaluate("return window.__heard;")]


def wait_heard(server, expected, what):
    return wait_until(lambda: heard(server) == expected or None, 20, what=f"{what}: {expected}")


def nothing_reached_the_frame(foreign):
    got = foreign.evaluate("return [typeof window.dorvatak, window.__messages];")
    check(got == ["undefined", []], f"the foreign frame: {got}")


def ended_cleanly(shell):
    status, _, err = terminate(shell)
    check(status == 0 and err == "", f"exit {status}, diagnostics {err!r}")


def case_screen_lock_from_either_screen_saver():
    with Session() as s:
        s.start_helper("screen_saver.py", bus_name="org.gnome.ScreenSaver")
        server, shell, foreign = listening(s)
        bus = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"])
        control = dbus.Interface(bus.get_object("org.freedesktop.ScreenSaver", "/org/dorvatak/Test"), TEST)
        # A signal of another shape is no news of the lock; the shell goes on.
        for interface in ("org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"):
            control.SayOddly(interface)
        # Each screen saver tells of the same lock; the page hears of it once. Signals of one
        # sender arrive in order, so each event seen shows that those before it were heard.
        steps = [("org.freedesktop.ScreenSaver", True, [("dt-lock", {"locked": True})]),
                 ("org.gnome.ScreenSaver", True, [("dt-lock", {"locked": True})]),
                 ("org.gnome.ScreenSaver", False, [("dt-lock", {"locked": True}), ("dt-lock", {"locked": False})]),
                 ("org.freedesktop.ScreenSaver", False, None),
                 ("org.gnome.ScreenSaver", True, [("dt-lock", {"locked": True}), ("dt-lock", {"locked": False}),
                                                   ("dt-lock", {"locked": True})])]
        for interface, active, expected in steps:
            control.SetActive(interface, active)
            if expected:
                wait_heard(server, expected, f"{interface} active {active}")
        nothing_reached_the_frame(foreign)
        ended_cleanly(shell)
        foreign.stop()


def case_sleep_and_wake_from_the_system_bus():
    with Session() as s:
        socket = s.root / "system_bus_socket"
        config = s.root / "system-bus.conf"
        config.write_text(SYSTEM_BUS_CONFIG.format(socket=socket))
        daemon = subprocess.Popen(["dbus-daemon", "--config-file", str(config), "--nofork", "--print-address"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        s.processes.append(daemon)
        address = daemon.stdout.readline().strip()
        check(address, "the system bus did not start")
        logind = s.start_helper("logind.py", address)
        system = dbus.bus.BusConnection(address)
        wait_until(lambda: system.name_has_owner("org.freedesktop.login1") or logind.poll() is not None, 15,
                   what="logind on the system bus")
        if logind.poll() is not None:
            check(False, f"logind.py ended: {logind.stderr.read()!r}")
        server, shell, foreign = listening(s, extra_env={"DBUS_SYSTEM_BUS_ADDRESS": address})
        control = dbus.Interface(system.get_object("org.freedesktop.login1", "/org/dorvatak/Test"), TEST)
        for before in (True, True, False, False, True):
            control.Sleep(before)
        wait_heard(server, [("dt-suspend", {"suspending": True}), ("dt-suspend", {"suspending": False}),
                            ("dt-suspend", {"suspending": True})], "sleep, wake and sleep")
        nothing_reached_the_frame(foreign)
        ended_cleanly(shell)
        foreign.stop()


def case_no_system_bus_is_no_error():
    with Session() as s:
        server, shell, foreign = listening(
            s, extra_env={"DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={s.root / 'no-such-bus'}"})
        check(heard(server) == [], f"the page heard {heard(server)}")
        ended_cleanly(shell)
        foreign.stop()


def case_idle_after_a_quiet_spell_and_back_on_a_key():
    with Session() as s:
        server, shell, foreign = listening(s, extra_env={"DORVATAK_TEST_IDLE_SECONDS": "3"})
        # The X server counts the user idle from its start: a key now starts a quiet spell
        # that the page sees from its beginning.
        s.x("xdotool", "key", "shift")
        away = wait_until(lambda: (lambda h: h if h and h[-1] == ("dt-idle", {"idle": True}) else None)(heard(server)),
                          30, what="the page to hear the user went away")
        s.x("xdotool", "key", "shift")
        back = wait_until(lambda: (lambda h: h if len(h) > len(away) else None)(heard(server)), 20,
                          what="the page to hear the user is back")
        check(back[len(away)] == ("dt-idle", {"idle": False}), f"after the key: {back}")
        # A pointer's movement is input too.
        wait_until(lambda: heard(server)[-1] == ("dt-idle", {"idle": True}) or None, 30, what="away again")
        s.x("xdotool", "mousemove_relative", "5", "5")
        wait_until(lambda: heard(server)[-1] == ("dt-idle", {"idle": False}) or None, 20, what="back on the pointer")
        events = heard(server)
        check(all(a != b for a, b in zip(events, events[1:])), f"a state told twice: {events}")
        check({name for name, _ in events} == {"dt-idle"}, f"other events: {events}")
        nothing_reached_the_frame(foreign)
        ended_cleanly(shell)
        foreign.stop()


if __name__ == "__main__":
    main(globals())
