#!/usr/bin/env python3
"""The context menu of an application: what the engine offers for editing, links and
pictures, the shell's own item that opens a link in the browser, and nothing of a browser's
history. The items are read through the desktop's accessibility service, as the toolkit
describes the menu the engine showed."""
import base64
import json
import struct
import subprocess
import sys
import zlib

from harness import (HERE, ORIGIN, Session, check, main, start_with_app, terminate, wait_until)

APP_PORT = int(ORIGIN.rsplit(":", 1)[1])
OTHER = f"https://127.0.0.1:{APP_PORT + 1}"
OPEN_IN_BROWSER = "Bağlantıyı Tarayıcıda Aç"
BROWSER_ITEMS = ("Back", "Forward", "Stop", "Reload", "Download Linked File", "Open Link")


def red_png(size=40):
    """A small red PNG, so that the page has a picture of its own."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * size for _ in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PIXEL = base64.b64encode(red_png()).decode()
PAGE = f"""
document.body.innerHTML = `
  <a id="own" href="{ORIGIN}/mail/42" style="position:fixed;left:20px;top:20px;font-size:24px">own</a>
  <a id="foreign" href="{OTHER}/article" style="position:fixed;left:20px;top:80px;font-size:24px">foreign</a>
  <img id="picture" src="data:image/png;base64,{PIXEL}" style="position:fixed;left:20px;top:140px;width:40px;height:40px">
  <input id="field" value="some text" style="position:fixed;left:20px;top:200px;width:300px;font-size:20px">
  <p style="position:fixed;left:400px;top:400px">plain</p>`;
return true;
"""
# Where each target is, inside the window's client area.
SPOTS = {"own": (30, 32), "foreign": (30, 92), "picture": (40, 160), "field": (60, 212), "plain": (600, 600)}


def without_bridge(session):
    """The session's environment with the toolkit's accessibility bridge on."""
    return {key: value for key, value in session.env.items() if key != "NO_AT_BRIDGE"}


def menu_items(session, shell):
    out = subprocess.run([sys.executable, str(HERE / "helpers" / "menu_items.py"), str(shell.pid)],
                         env=without_bridge(session), capture_output=True, text=True, timeout=30)
    if out.returncode != 0:
        return None
    return json.loads(out.stdout)


def open_menu(session, shell, window, spot, baseline):
    g = session.geometry(window)
    x, y = SPOTS[spot]
    session.x("xdotool", "mousemove", "--sync", str(g["x"] + x), str(g["y"] + y))
    session.x("xdotool", "click", "3")

    def shown():
        items = menu_items(session, shell)
        new = [item for item in (items or []) if item not in baseline]
        return new or None
    return wait_until(shown, 15, 0.3, what=f"the context menu on {spot}")


def close_menu(session, shell, baseline):
    session.x("xdotool", "key", "Escape")
    wait_until(lambda: [i for i in (menu_items(session, shell) or []) if i not in baseline] == [], 10,
               0.3, what="the context menu to close")


def start(session):
    server, shell, window = start_with_app(session, env=without_bridge(session))
    server.evaluate(PAGE)
    session.x("xdotool", "windowactivate", "--sync", window, check_status=False)
    # The menu bar's items are on screen already; a context menu's are the ones added to them.
    baseline = wait_until(lambda: (lambda items: None if items is None else [items])(menu_items(session, shell)),
                          30, 0.5, what="the shell on the accessibility bus")[0]
    return server, shell, window, baseline


def case_the_menu_offers_an_applications_items():
    with Session() as s:
        server, shell, window, baseline = start(s)
        menus = {}
        for spot in SPOTS:
            menus[spot] = open_menu(s, shell, window, spot, baseline)
            close_menu(s, shell, baseline)
        for spot, items in menus.items():
            browser = [item for item in items if item.replace("_", "") in BROWSER_ITEMS]
            check(not browser, f"{spot}: browser items {browser} in {items}")
        plain = [item.replace("_", "") for item in menus["plain"]]
        check(plain == ["Inspect Element"], f"the plain page's menu: {menus['plain']}")
        for spot in ("own", "foreign"):
            items = [item.replace("_", "") for item in menus[spot]]
            check(items[0] == OPEN_IN_BROWSER, f"{spot} link: {items}")
            check(any("Copy Link" in item for item in items), f"{spot} link offers no copy: {items}")
        own = [item.replace("_", "") for item in menus["own"]]
        foreign = [item.replace("_", "") for item in menus["foreign"]]
        check("Open Link in New Window" in own, f"the application's link: {own}")
        check("Open Link in New Window" not in foreign, f"another site's link: {foreign}")
        picture = [item.replace("_", "") for item in menus["picture"]]
        check(any(item.startswith("Copy Image") for item in picture) and
              any(item.startswith("Save Image") for item in picture), f"the picture: {picture}")
        check(not any("Open Image" in item for item in picture), f"the picture opens in a window: {picture}")
        field = [item.replace("_", "") for item in menus["field"]]
        check("Paste" in field and "Select All" in field, f"the text field: {field}")
        terminate(shell)


def case_open_link_in_browser_reaches_the_browser():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window, baseline = start(s)
        items = open_menu(s, shell, window, "foreign", baseline)
        check(items[0].replace("_", "") == OPEN_IN_BROWSER, f"the link's menu: {items}")
        s.x("xdotool", "key", "Down", "Return")
        wait_until(lambda: [line for line in log.read_text().splitlines() if line], 20, what="the browser")
        check(log.read_text().split() == [f"{OTHER}/article"], f"handed over: {log.read_text()!r}")
        check(server.evaluate("return location.href;") == ORIGIN + "/", "the window left the application")
        terminate(shell)


def case_a_page_that_handles_the_context_menu_keeps_it():
    with Session() as s:
        server, shell, window, baseline = start(s)
        server.evaluate("window.__menus = 0; addEventListener('contextmenu', e => { e.preventDefault(); "
                        "window.__menus++; }); return true;")
        g = s.geometry(window)
        s.x("xdotool", "mousemove", "--sync", str(g["x"] + 600), str(g["y"] + 600))
        s.x("xdotool", "click", "3")
        wait_until(lambda: server.evaluate("return window.__menus;") == 1, 10, what="the page's own menu")
        shown = [item for item in (menu_items(s, shell) or []) if item not in baseline]
        check(shown == [], f"the engine's menu over the page's own: {shown}")
        terminate(shell)


if __name__ == "__main__":
    main(globals())
