#!/usr/bin/env python3
"""The page developers' kit in the real shell: the example page of sdk/ served by the loopback
origin imports the package by its name and runs through it a table of calls with typed replies,
each code of the errors, and handle objects; the same page in a plain WebKitGTK web view,
without the shell, finds no desktop; and the page's console reaches standard error only in a
development build."""
import base64
import json
import os
import re
import struct
import subprocess
import sys
import zlib
from pathlib import Path

from harness import HERE, ORIGIN, TLS_DIR, AppServer, Session, check, main, start_with_app, terminate, wait_until

ROOT = HERE.parent.parent
SDK = ROOT / "sdk"
VERSION = re.search(r"project\(dorvatak VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


def kit_pages():
    """The example page as a page developer serves it, the package under node_modules/, and the
    driver through which the test runs its snippets in the page."""
    page = (SDK / "example" / "index.html").read_text()
    check("</body>" in page, "the example page has no </body>")
    page = page.replace("</body>", '<script type="module" src="./kit_driver.js"></script>\n</body>')
    package = "/node_modules/@dorvatak/desktop/"
    return {
        "/": page.encode(),
        "/app.js": (SDK / "example" / "app.js").read_bytes(),
        "/kit_driver.js": (HERE / "kit_driver.js").read_bytes(),
        package + "index.js": (SDK / "index.js").read_bytes(),
        package + "operations.js": (SDK / "operations.js").read_bytes(),
    }


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def outcome(server, expression):
    """Runs `expression` (a Promise of the package) in the page: ['ok', value] or
    ['err', code, message, is a DesktopError and an Error]."""
    return server.evaluate(
        f"return await ({expression}).then(v => ['ok', v === undefined ? null : v], "
        "e => ['err', e.code, e.message, e instanceof window.DesktopError && e instanceof Error]);")


def example_ready(server):
    return wait_until(lambda: "ready" in (server.evaluate("return document.getElementById('log').textContent;") or ""),
                      20, what="the example page to finish its start")


def case_typed_calls_and_error_codes():
    with Session() as s:
        s.start_tray_watcher()
        server, shell, window = start_with_app(s, pages=kit_pages())
        example_ready(server)
        track = (ROOT / "tracks" / "klasik-1.mp3").read_bytes()
        pixels = bytes([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128])
        image = json.dumps(list(png(2, 2, pixels)))
        replies = [
            ("Promise.resolve(desktop.available)", True),
            ("Promise.resolve(desktop.version)", VERSION),
            ("Promise.resolve(desktop.desktop === window.dorvatak.desktop && desktop.desktop.session)", "x11"),
            ("desktop.app.version()", VERSION),
            ("desktop.app.name()", "DorvaTak"),
            ("desktop.window.isVisible()", True),
            ("desktop.window.isVisible('main')", True),
            ("desktop.window.all()", ["main"]),
            ("desktop.webview.all()", [{"label": "main", "windowLabel": "main"}]),
            ("desktop.path.join('a', 'b', '..', 'c')", "a/c"),
            ("desktop.path.basename('/a/b.txt', '.txt')", "b"),
            ("desktop.path.resolve('/x', 'y')", "/x/y"),
            ("desktop.windowState.filename()", ".window-state.json"),
            ("desktop.shell.setTrayTitle('kit')", None),
            ("desktop.klasik.file('klasik-1.mp3').then(b => b.length)", len(base64.b64encode(track))),
            ("desktop.klasik.file('klasik-1.mp3').then(b => b.slice(0, 64))", base64.b64encode(track).decode()[:64]),
            (f"desktop.image.fromBytes(new Uint8Array({image})).then(i => [i.width, i.height])", [2, 2]),
            (f"desktop.image.fromBytes(new Uint8Array({image})).then(i => desktop.image.rgba(i))"
             ".then(b => [b instanceof Uint8Array, Array.from(b)])", [True, list(pixels)]),
            ("desktop.menu.new({kind: 'item', id: 'kit', text: 'Kit'}).then(m => [m.id, m.kind])", ["kit", "item"]),
            ("desktop.event.listen('kit-event', () => {}).then(off => typeof off)", "function"),
        ]
        failures = []
        for expression, want in replies:
            got = outcome(server, expression)
            if got != ["ok", want]:
                failures.append(f"{expression}: {got}, want {want!r}")

        errors = [
            ("desktop.invoke('window.is_visibel', {label: 'main'})", "unknown_command",
             "Command window.is_visibel not allowed by ACL"),
            ("desktop.invoke('Show_Window', {label: 'main'})", "unknown_command", "Command Show_Window not allowed by ACL"),
            ("desktop.invoke('app.hide')", "not_allowed", "Command app.hide not allowed by ACL"),
            ("desktop.invoke('global_shortcut.register', {shortcut: 'ctrl+k'})", "not_allowed",
             "Command global_shortcut.register not allowed by ACL"),
            ("desktop.invoke('show_window', {label: 1})", "invalid_args",
             "invalid args `label` for command `show_window`: invalid type: integer `1`, expected a string"),
            ("desktop.shell.compactWindow('400', 300)", "invalid_args",
             "invalid args `width` for command `compact_window`: invalid type: string \"400\", expected a number"),
            ("desktop.shell.setTrayTitle()", "invalid_args",
             "invalid args `text` for command `set_tray_title`: command set_tray_title missing required key text"),
            ("desktop.window.isVisible('other')", "invalid_args",
             "invalid args `label` for command `window.is_visible`: there is no window labelled \"other\""),
            ("desktop.image.size(999)", "invalid_args",
             "invalid args `handle` for command `image.size`: there is no resource with the handle 999"),
            ("desktop.klasik.file('klasik-9.mp3')", "not_found", "bilinmeyen parça"),
            ("desktop.notification.notify({title: 'no server'})", "failed",
             "the desktop's notification server cannot be reached"),
        ]
        for expression, code, message in errors:
            got = outcome(server, expression)
            if got != ["err", code, message, True]:
                failures.append(f"{expression}: {got}, want {code} {message!r}")
        check(not failures, "\n  ".join(["calls through the package:"] + failures))

        # The raw object gained its version and nothing else changed for the page.
        raw = server.evaluate(
            "const d = Object.getOwnPropertyDescriptor(window.dorvatak, 'version');"
            "let assigned = 'kept'; try { (function () { 'use strict'; window.dorvatak.version = 'x'; })(); }"
            " catch (e) { assigned = e instanceof TypeError ? 'refused' : String(e); }"
            "return [window.dorvatak.version, typeof d.value, d.writable, d.configurable,"
            " Object.isFrozen(window.dorvatak), assigned];")
        check(raw == [VERSION, "string", False, False, True, "refused"], f"window.dorvatak.version: {raw}")
        terminate(shell)


def case_handle_objects_for_tray_and_notification():
    with Session() as s:
        s.start_tray_watcher()
        _, log = s.start_notification_server()
        server, shell, window = start_with_app(s, pages=kit_pages())
        example_ready(server)
        icon = json.dumps(str(ROOT / "icons" / "32x32.png"))
        got = server.evaluate(f"""
            const image = await desktop.image.fromPath({icon});
            const item = await desktop.menu.new({{kind: 'item', id: 'kit-item', text: 'Kit'}});
            const menu = await desktop.menu.new({{kind: 'menu', items: [item]}});
            const tray = await desktop.tray.new({{id: 'kit', icon: image, menu, tooltip: 'kit'}});
            const steps = [];
            steps.push(await desktop.tray.setMenu(tray, menu));
            steps.push(await desktop.tray.setIcon(tray, image));
            steps.push(await desktop.tray.setIconWithAsTemplate(tray, image, false));
            steps.push(await desktop.tray.setTitle(tray, 'kit title'));
            steps.push(await desktop.menu.setIcon(await desktop.menu.new({{kind: 'icon', text: 'i'}}), image));
            const found = await desktop.tray.getById('kit');
            // The raw bridge's helpers take handle objects for the tray as well.
            steps.push(await window.dorvatak.tray.setMenu({{handle: tray, menu}}));
            steps.push(await window.dorvatak.tray.setIcon({{handle: found, icon: image}}));
            const first = await desktop.notification.notify({{title: 'one'}});
            const second = await desktop.notification.show({{title: 'two', body: 'b'}});
            const active = await desktop.notification.active();
            steps.push(await desktop.notification.removeActive(active));
            const left = await desktop.notification.active();
            steps.push(await desktop.resources.close(tray));
            const closed = await desktop.tray.setTitle(tray, 'x').then(() => 'resolved', e => [e.code, e.message]);
            return {{steps, tray: [tray.id, found.handle === tray.handle], ids: [typeof first, typeof second],
                    active: active.map(n => n.title), left, closed}};
        """)
        check(got["steps"] == [None] * 9, f"steps with handle objects: {got['steps']}")
        check(got["tray"] == ["kit", True], f"the tray icon: {got['tray']}")
        check(got["ids"] == ["number", "number"] and got["active"] == ["one", "two"] and got["left"] == [],
              f"notifications: {got}")
        check(got["closed"][0] == "invalid_args" and "has been released" in got["closed"][1], f"closed: {got['closed']}")
        notified = [json.loads(line) for line in log.read_text().splitlines()]
        check(len(notified) >= 2, f"the notification server got {notified}")
        terminate(shell)


def case_plain_browser_sees_no_desktop():
    with Session() as s:
        server = AppServer(pages=kit_pages()).start()
        browser = s.start_helper("plain_browser.py", ORIGIN + "/", os.path.join(TLS_DIR, "cert.pem"))
        server.wait_loaded(timeout=60)
        got = server.evaluate("""
            const calls = [desktop.window.isVisible(), desktop.klasik.file('klasik-1.mp3'), desktop.invoke('anything'),
                           desktop.event.listen('dt-toggle-focus', () => {})];
            const codes = await Promise.all(calls.map(c => c.then(() => 'resolved',
                e => [e instanceof window.DesktopError, e.code, e.message])));
            return {available: desktop.available, version: desktop.version, raw: typeof window.dorvatak, codes,
                    profile: desktop.desktop,
                    off: typeof desktop.on('dt-toggle-focus', () => {}),
                    where: document.getElementById('where').textContent};
        """)
        message = "the page is not running in the DorvaTak desktop shell"
        check(got["available"] is False and got["version"] is None and got["raw"] == "undefined"
              and got["profile"] is None, f"plain browser: {got}")
        check(got["codes"] == [[True, "not_in_desktop", message]] * 4, f"calls in a plain browser: {got['codes']}")
        check(got["off"] == "function", "on() gives an unsubscribe function in a plain browser too")
        check(got["where"].startswith("In a browser"), f"the example page: {got['where']!r}")
        check(browser.poll() is None, "the plain browser ended")


def case_console_reaches_standard_error_only_in_a_development_build():
    development = os.environ.get("DORVATAK_TEST_DEVELOPMENT") == "1"
    with Session() as s:
        server, shell, window = start_with_app(s, pages=kit_pages())
        example_ready(server)
        server.evaluate("console.log('kit-console-marker'); console.error('kit-console-error'); return null;")
        # A call after the messages: by its reply the web process has handled them.
        check(server.evaluate("return await desktop.app.name();") == "DorvaTak", "a call after the console")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}")
        seen = "console log: kit-console-marker" in err and "console error: kit-console-error" in err
        if development:
            check(seen, f"a development build's standard error lacks the console: {err!r}")
        else:
            check("kit-console" not in err, f"a release build wrote the console to standard error: {err!r}")


if __name__ == "__main__":
    main(globals())
