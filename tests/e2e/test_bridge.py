#!/usr/bin/env python3
"""The page bridge from a real page: window commands, lifecycle, refusals, events."""
import json
import time

from harness import ORIGIN, AppServer, Session, check, invoke as call, main, start_with_app as started, terminate, wait_until

FOREIGN_PORT = 47444  # the same host on another port is another origin


def net_wm_state(s, window):
    return s.x("xprop", "-id", window, "_NET_WM_STATE").stdout


class SizeIs:
    """A wait_until predicate for the window's content size that remembers the last size seen,
    so that a timeout says where the window got stuck."""

    def __init__(self, s, window, width, height):
        self.s, self.window, self.want, self.seen = s, window, (width, height), None

    def __call__(self):
        g = self.s.geometry(self.window)
        self.seen = g
        return g if (g["width"], g["height"]) == self.want else None

    def __repr__(self):
        return f"size {self.want}, last seen {self.seen}"


def size_is(s, window, width, height):
    return SizeIs(s, window, width, height)()


def case_show_and_hide_window():
    with Session() as s:
        server, shell, window = started(s)
        check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window reply")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        # The page is still loaded and still answers while its window is hidden.
        check(call(server, "show_window", '{"label": "main", "extra": [1, 2]}') == ["ok", None], "show_window reply")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
        wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
        for label in ('"other"', '""'):
            check(call(server, "hide_window", '{"label": %s}' % label) == ["ok", None], f"label {label}")
        time.sleep(0.5)
        check(s.is_mapped(window), "a label naming no window hid the window")
        terminate(shell)


def case_argument_rejections_from_the_page():
    with Session() as s:
        server, shell, window = started(s)
        cases = [
            ("hide_window", "{}", "invalid args `label` for command `hide_window`: "
                                  "command hide_window missing required key label"),
            ("hide_window", '{"label": 1}', "invalid args `label` for command `hide_window`: "
                                            "invalid type: integer `1`, expected a string"),
            ("show_window", "new Uint8Array([1, 2, 3])",
             "invalid args `label` for command `show_window`: command show_window expected a value for key label "
             "but the IPC call used a bytes payload"),
            ("compact_window", '{"width": "400", "height": 300}',
             "invalid args `width` for command `compact_window`: invalid type: string \"400\", expected a number"),
            ("compact_window", '{"width": 400}', "invalid args `height` for command `compact_window`: "
                                                 "command compact_window missing required key height"),
            ("klasik_file", '{"name": "KLASIK-1.mp3"}', "bilinmeyen parça"),
            ("Show_Window", '{"label": "main"}', "Command Show_Window not allowed by ACL"),
            ("show_windows", '{"label": "main"}', "Command show_windows not allowed by ACL"),
            ("window.set_size", '{"width": 10, "height": 10}', "Command window.set_size not allowed by ACL"),
            ("global_shortcut.register", '{"shortcut": "ctrl+q"}',
             "Command global_shortcut.register not allowed by ACL"),
        ]
        for command, args, reason in cases:
            got = call(server, command, args)
            check(got == ["err", reason], f"{command} {args}: {got}")
        # Commands without arguments take any payload.
        check(call(server, "clamp_window", "new Uint8Array([9])") == ["ok", None], "clamp_window with bytes")
        check(call(server, "restore_window", '{"unrelated": true}') == ["ok", None], "restore_window with extras")
        check(s.is_mapped(window), "a rejected call changed the window")
        terminate(shell)


def case_close_hides_and_leaves_full_screen():
    with Session() as s:
        # A panel shows the status icon: closing hides the window behind it.
        s.start_tray_watcher()
        server, shell, window = started(s)
        s.wait_for_status_icon()
        s.x("wmctrl", "-r", "DorvaTak", "-b", "add,fullscreen")
        wait_until(lambda: "FULLSCREEN" in net_wm_state(s, window), 10, what="full screen")
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        clients = s.x("xprop", "-root", "_NET_CLIENT_LIST").stdout.split("#", 1)[-1]
        check(f"{int(window):#x}" not in [c.strip() for c in clients.split(",")], "minimized, not hidden")
        check(shell.poll() is None, "closing the window ended the process")
        check(call(server, "show_window", '{"label": "main"}') == ["ok", None], "show_window")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
        time.sleep(0.5)
        check("FULLSCREEN" not in net_wm_state(s, window), "the window came back in full screen")
        terminate(shell)


def case_compact_and_restore():
    with Session() as s:
        server, shell, window = started(s)
        s.x("wmctrl", "-r", "DorvaTak", "-b", "add,fullscreen")
        wait_until(lambda: "FULLSCREEN" in net_wm_state(s, window), 10, what="full screen")
        check(call(server, "compact_window", '{"width": 360, "height": 120}') == ["ok", None], "compact reply")
        g = wait_until(lambda: size_is(s, window, 360, 120), 10, what="the compact size")
        state = net_wm_state(s, window)
        check("FULLSCREEN" not in state and "_NET_WM_STATE_ABOVE" in state, f"compact state: {state}")
        check(s.frame_extents(window) == (0, 0, 0, 0), "the compact window still has a frame")
        check("minimum size" not in s.x("xprop", "-id", window, "WM_NORMAL_HINTS").stdout or
              "minimum size: 960 by 600" not in s.x("xprop", "-id", window, "WM_NORMAL_HINTS").stdout,
              "the minimum size was kept")

        check(call(server, "restore_window") == ["ok", None], "restore reply")
        normal = SizeIs(s, window, 1280, 840)
        g = wait_until(normal, 10, what=normal)
        wait_until(lambda: s.frame_extents(window) != (0, 0, 0, 0), 10, what="the frame to come back")
        check("_NET_WM_STATE_ABOVE" not in net_wm_state(s, window), "still on top")
        check("minimum size: 960 by 600" in s.x("xprop", "-id", window, "WM_NORMAL_HINTS").stdout, "minimum size")
        left, right, top, bottom = s.frame_extents(window)
        g = wait_until(lambda: (lambda g: g if abs(g["outer_x"] + (1280 + left + right) / 2 - 960) <= 2 and
                                abs(g["outer_y"] + (840 + top + bottom) / 2 - 540) <= 2 else None)(s.geometry(window)),
                       10, what="the window to be centred")
        terminate(shell)


def case_restore_on_a_desktop_smaller_than_the_window():
    """On a screen smaller than the normal size the shell still asks for exactly that size
    and minimum; fitting the window in is the window manager's business, as for any other."""
    with Session(width=800, height=500) as s:
        server, shell, window = started(s)
        check(call(server, "compact_window", '{"width": 360, "height": 120}') == ["ok", None], "compact reply")
        wait_until(lambda: size_is(s, window, 360, 120), 10, what="the compact size")
        check(call(server, "restore_window") == ["ok", None], "restore reply")
        wait_until(lambda: "minimum size: 960 by 600" in s.x("xprop", "-id", window, "WM_NORMAL_HINTS").stdout, 10,
                   what="the minimum size of 960 by 600")
        normal = SizeIs(s, window, 1280, 840)
        wait_until(normal, 10, what=normal)
        terminate(shell)


def case_compact_with_extreme_sizes():
    with Session() as s:
        server, shell, window = started(s)
        for args in ('{"width": 0, "height": 0}', '{"width": -50, "height": -1e9}', '{"width": 1e308, "height": 1e308}',
                     '{"width": 0.4, "height": 120.6}', '{"width": 18446744073709551615, "height": 5}'):
            check(call(server, "compact_window", args) == ["ok", None], f"compact {args}")
        check(call(server, "restore_window") == ["ok", None], "restore after extremes")
        usable = SizeIs(s, window, 1280, 840)
        wait_until(usable, 10, what=usable)
        check(shell.poll() is None, "the shell died")
        terminate(shell)


def case_clamp_window_pulls_the_window_back():
    with Session() as s:
        server, shell, window = started(s)
        # A panel along the top, and the window pushed past the top left corner of the screen.
        wx, wy, ww, wh = s.reserve_panel(top=40)
        s.x("xdotool", "windowmove", window, "-500", "-300")
        wait_until(lambda: (lambda g: g["outer_x"] < wx and g["outer_y"] < wy)(s.geometry(window)), 10,
                   what="the window to move off the work area")
        check(call(server, "clamp_window") == ["ok", None], "clamp reply")
        wait_until(lambda: (lambda g: g if (g["outer_x"], g["outer_y"]) == (wx, wy) else None)(s.geometry(window)), 10,
                   what="the clamped position")
        # Inside the range: no request, the window stays.
        s.x("xdotool", "windowmove", window, "100", "200")
        wait_until(lambda: s.geometry(window)["outer_x"] < 200, 10, what="the window to move back")
        before = s.geometry(window)
        check(call(server, "clamp_window") == ["ok", None], "clamp reply")
        time.sleep(0.5)
        after = s.geometry(window)
        check((before["outer_x"], before["outer_y"]) == (after["outer_x"], after["outer_y"]), f"{before} {after}")
        terminate(shell)


def case_other_origins_are_refused():
    frame_page = b"""<!doctype html><script>
    const report = (what) => fetch('/loaded', {method: 'POST', body: JSON.stringify(what)});
    const found = { dorvatak: typeof window.dorvatak, webkit: typeof window.webkit };
    try { found.parent = typeof parent.dorvatak; } catch (e) { found.parent = 'blocked'; }
    report(found);
    </script>"""
    with Session() as s:
        server, shell, window = started(s)
        foreign = AppServer(port=FOREIGN_PORT, pages={"/frame": frame_page}).start()
        # A cross-origin frame inside the application page finds no bridge at all.
        server.evaluate(f"const f = document.createElement('iframe'); f.src = 'https://127.0.0.1:{FOREIGN_PORT}/frame';"
                        "document.body.appendChild(f);")
        foreign.wait_loaded()
        found = json.loads(foreign.loaded[0])
        check(found == {"dorvatak": "undefined", "webkit": "undefined", "parent": "blocked"}, f"frame saw {found}")
        # The window itself on another origin: the page still has the interface, and every
        # call is refused.
        server.evaluate(f"setTimeout(() => location.href = 'https://127.0.0.1:{FOREIGN_PORT}/', 500);")
        foreign.wait_loaded(2)
        for command, args in (("show_window", '{"label": "main"}'), ("klasik_file", '{"name": "klasik-1.mp3"}'),
                              ("event.listen", '{"event": "dt-toggle-focus", "handler": 1}'),
                              ("window.is_visible", "{}")):
            got = foreign.evaluate(
                f"return await window.dorvatak.invoke('{command}', {args}).then(v => ['ok', v], e => ['err', e]);")
            check(got == ["err", f"Command {command} not allowed by ACL"], f"{command} from another origin: {got}")
        terminate(shell)


def case_plain_http_is_refused():
    import http.server
    import threading
    page = b"""<!doctype html><script>
    window.dorvatak.invoke('show_window', {label: 'main'}).then(v => ['ok', v], e => ['err', e])
      .then(r => fetch('/result', {method: 'POST', body: JSON.stringify(r)}));
    </script>"""
    results = {}

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)

        def do_POST(self):
            results[self.path] = json.loads(self.rfile.read(int(self.headers.get("Content-Length", "0"))))
            self.send_response(204)
            self.send_header("Content-Length", "0")
            self.end_headers()

    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = started(s)
        httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 47480), Handler)
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        # The application's host, without TLS: another origin, and not a trusted one, so the
        # window never shows it (the gate's refusal of such a page is in the unit tables).
        server.evaluate("setTimeout(() => location.href = 'http://127.0.0.1:47480/', 500); return true;")
        wait_until(lambda: log.read_text().strip(), 20, what="the plain page to reach the default browser")
        check(log.read_text().split() == ["http://127.0.0.1:47480/"], f"handed over: {log.read_text()!r}")
        time.sleep(1)
        check(results == {}, f"the plain page ran in the shell: {results}")
        check(server.evaluate("return location.href;") == ORIGIN + "/", "the window left the application")
        terminate(shell)
        httpd.shutdown()


def case_events_between_page_and_shell():
    with Session() as s:
        server, shell, window = started(s)
        got = server.evaluate("""
            const seen = [];
            const un = await window.dorvatak.listen('note', e => seen.push(e));
            await window.dorvatak.once('single', e => seen.push(e));
            await window.dorvatak.emit('note', {n: 1});
            await window.dorvatak.emit('single', 'a');
            await window.dorvatak.emit('single', 'b');
            await window.dorvatak.emitTo('main', 'note', [2]);
            await window.dorvatak.emitTo('nowhere', 'note', 3);
            await window.dorvatak.emit('note');
            await new Promise(r => setTimeout(r, 200));
            await un();
            await window.dorvatak.emit('note', 'after');
            await new Promise(r => setTimeout(r, 200));
            const bad = await window.dorvatak.listen('bad name!', () => 0).then(() => 'ok', e => e);
            return {seen: seen.map(e => [e.event, e.payload]), bad};
        """)
        check(got["seen"] == [["note", {"n": 1}], ["single", "a"], ["note", [2]], ["note", None]], f"events {got}")
        check(got["bad"].startswith("invalid args `event` for command `event.listen`"), f"bad name: {got['bad']}")
        terminate(shell)


def case_placeholder_page_can_invoke():
    from devtools_client import Inspector
    with Session() as s:
        # No server: the window shows the shell's own page, which has no script; the test
        # reaches it through the web inspector.
        shell = s.launch(extra_env={"WEBKIT_INSPECTOR_HTTP_SERVER": "127.0.0.1:9222"})
        window = s.find_window()
        s.wait_for_placeholder(window)
        page = Inspector()
        wait_until(lambda: page.evaluate("location.href") == "dorvatak://localhost/", 20, what="the placeholder")
        length = page.evaluate("window.dorvatak.invoke('klasik_file', {name: 'klasik-1.mp3'}).then(v => v.length)")
        check(length == 681504, f"klasik_file from the placeholder: {length}")
        page.evaluate("window.dorvatak.invoke('hide_window', {label: 'main'})")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        refused = page.evaluate("window.dorvatak.invoke('window.set_title', {title: 'x'}).then(() => 'ok', e => e)")
        check(refused == "Command window.set_title not allowed by ACL", f"refusal: {refused}")
        terminate(shell)


def case_second_launch_raises_a_minimized_window_on_another_desktop():
    with Session() as s:
        server, shell, window = started(s)
        s.x("xdotool", "windowminimize", window)
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to minimize")
        second = s.launch()
        second.communicate(timeout=20)
        wait_until(lambda: s.is_mapped(window) and s.active_window() == window, 10, what="the window to come back")
        # Now on another desktop, with the user looking at the first one.
        s.x("wmctrl", "-n", "2")
        s.x("wmctrl", "-r", "DorvaTak", "-t", "1")
        s.x("wmctrl", "-s", "0")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to leave the current desktop")
        second = s.launch()
        second.communicate(timeout=20)
        wait_until(lambda: s.is_mapped(window) and s.active_window() == window, 10,
                   what="the window to be shown and focused")
        terminate(shell)


if __name__ == "__main__":
    main(globals())
