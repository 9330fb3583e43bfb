#!/usr/bin/env python3
"""The desktop's light or dark style: the page's prefers-color-scheme and the shell's own
widgets follow it from the first paint on, and live as the desktop changes it."""
import json
import os
import shutil
from pathlib import Path

import dbus

from harness import HERE, AppServer, Session, check, invoke as call, main, terminate, wait_until

PORTAL = "org.freedesktop.portal.Desktop"
DARK, LIGHT = 1, 2

# What the document saw when its first script ran, and each change event after that. The
# query is kept: a MediaQueryList nobody holds may be collected with its listener.
EARLY_SCRIPT = b"""<script>
window.documentMark = Math.random();
window.schemeQuery = matchMedia('(prefers-color-scheme: dark)');
window.schemeAtLoad = schemeQuery.matches;
window.schemeChanges = [];
schemeQuery.addEventListener('change', e => schemeChanges.push(e.matches));
</script>"""


def app_server():
    page = (HERE / "app_page.html").read_bytes().replace(b"<head>", b"<head>" + EARLY_SCRIPT, 1)
    return AppServer(pages={"/": page}).start()


def started(s, extra_env=None):
    server = app_server()
    shell = s.launch(extra_env=extra_env)
    s.find_window()
    server.wait_loaded()
    return server, shell


def page_state(server):
    return server.evaluate("return {atLoad: schemeAtLoad, changes: schemeChanges, mark: documentMark,"
                           " now: schemeQuery.matches};")


def shell_widgets_scheme(server):
    """The toolkit's style as the shell's own bars and dialogs are drawn in it."""
    answer = call(server, "window.theme", '{"label": "main"}')
    check(answer[0] == "ok", f"window.theme: {answer}")
    return answer[1]


def expect_quiet_exit(shell):
    status, _, err = terminate(shell)
    check(status == 0 and err == "", f"exit {status}, diagnostics {err!r}")


def follows_the_portal(*portal_args, method):
    with Session() as s:
        log = s.root / "portal.jsonl"
        log.touch()
        s.start_helper("settings_portal.py", str(log), str(DARK), *portal_args, bus_name=PORTAL)
        server, shell = started(s)
        first = page_state(server)
        check(first["atLoad"] is True and first["changes"] == [], f"dark from the first script on: {first}")
        check(shell_widgets_scheme(server) == "dark", "the shell's widgets are dark")
        calls = [json.loads(line) for line in log.read_text().splitlines()]
        check([c["method"] for c in calls] == method, f"the shell read the setting with {method}: {calls}")

        portal = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"]).get_object(
            PORTAL, "/org/freedesktop/portal/desktop")
        for value, dark, seen in [(LIGHT, False, [False]), (DARK, True, [False, True]),
                                  # No preference: the GTK theme's (light here).
                                  (0, False, [False, True, False])]:
            portal.Set(dbus.UInt32(value), dbus_interface="org.dorvatak.Test")
            wait_until(lambda: page_state(server)["changes"] == seen, 15, what=f"the page to see {seen}")
            state = page_state(server)
            check(state["mark"] == first["mark"] and len(server.loaded) == 1, "the page was not reloaded")
            check(state["now"] is dark, f"matches {dark}: {state}")
            check(shell_widgets_scheme(server) == ("dark" if dark else "light"), "the shell's widgets follow")
        expect_quiet_exit(shell)


def case_dark_from_the_portal_and_live_changes():
    follows_the_portal(method=["ReadOne"])


def case_dark_from_an_older_portal_without_read_one():
    follows_the_portal("--old", method=["Read"])


def data_dirs_without_the_gnome_setting(s):
    """XDG_DATA_DIRS with the machine's icons, themes, types and GSettings schemas, all but the
    one of GNOME's interface settings: a desktop without GNOME. The other schemas stay, as GIO's
    proxy resolver in the engine's network process needs its own."""
    share = s.root / "share"
    schemas = share / "glib-2.0" / "schemas"
    schemas.mkdir(parents=True)
    for name in ("icons", "themes", "mime"):
        if os.path.isdir(f"/usr/share/{name}"):
            (share / name).symlink_to(f"/usr/share/{name}")
    for source in Path("/usr/share/glib-2.0/schemas").iterdir():
        if source.suffix in (".xml", ".override") and not source.name.startswith("org.gnome.desktop.interface."):
            shutil.copy(source, schemas)
    s.x("glib-compile-schemas", str(schemas))
    return str(share)


def case_gtk_theme_without_portal_or_desktop_setting():
    # A bus that starts no service (no portal), a system without GNOME's schema: the dark
    # variant that GTK_THEME names is what the page and the shell follow.
    with Session(bus_services=[]) as s:
        env = {"GTK_THEME": "Adwaita:dark", "XDG_DATA_DIRS": data_dirs_without_the_gnome_setting(s)}
        server, shell = started(s, extra_env=env)
        state = page_state(server)
        check(state["atLoad"] is True and state["changes"] == [], f"dark from the first script on: {state}")
        expect_quiet_exit(shell)


def case_gnome_setting_without_portal():
    # No portal, GNOME's own setting (through dconf, which the bus starts): read at start and
    # followed as it changes; its "default" leaves the choice to the GTK theme (light here).
    s = Session(bus_services=[])
    services = s.root / "services"
    services.mkdir()
    shutil.copy("/usr/share/dbus-1/services/ca.desrt.dconf.service", services)
    s.bus_services = [str(services)]
    with s:
        def setting(value):
            s.x("gsettings", "set", "org.gnome.desktop.interface", "color-scheme", value)

        setting("prefer-dark")
        server, shell = started(s)
        first = page_state(server)
        check(first["atLoad"] is True and first["changes"] == [], f"dark from the first script on: {first}")
        for value, seen in [("prefer-light", [False]), ("prefer-dark", [False, True]),
                            ("default", [False, True, False])]:
            setting(value)
            wait_until(lambda: page_state(server)["changes"] == seen, 15, what=f"the page to see {seen}")
            check(page_state(server)["mark"] == first["mark"], "the page was not reloaded")
        expect_quiet_exit(shell)


if __name__ == "__main__":
    main(globals())
