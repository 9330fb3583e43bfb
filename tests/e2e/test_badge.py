#!/usr/bin/env python3
"""The application's badge (the Badging API): the launcher's count on the session bus, the
count drawn on the status icon and on the window's icon, the bad inputs, bursts, and the
documents whose calls change nothing."""
import json
import subprocess
import time

import dbus

from harness import ORIGIN, Session, check, main, start_with_app, terminate, wait_until

APP_URI = "application://com.dorvatak.app.desktop"
ITEM = "org.kde.StatusNotifierItem"
WATCHER = "org.kde.StatusNotifierWatcher"


class Launcher:
    """The LauncherEntry signals that a dock following the Unity launcher API receives."""

    def __init__(self, s):
        self.log = s.root / "launcher.jsonl"
        self.log.touch()
        s.start_helper("launcher_entry_recorder.py", str(self.log), bus_name="org.dorvatak.Test.LauncherEntry")

    def signals(self):
        """The badge's signals (the download progress shares the entry), in order."""
        entries = [json.loads(line) for line in self.log.read_text().splitlines() if line]
        return [e for e in entries if "count-visible" in e["properties"]]

    def counts(self):
        """What each signal shows: the count, or None where the count is hidden."""
        return [e["properties"]["count"] if e["properties"]["count-visible"] else None for e in self.signals()]

    def wait_for(self, shown, what=None):
        """Until the latest signal shows `shown` (a count, or None for hidden)."""
        return wait_until(lambda: self.counts() and self.counts()[-1] == shown, 20,
                          what=what or f"the launcher's count {shown}")


def badge(server, script):
    """Runs `script` (a call of the Badging API) in the application's page; ['ok'] or
    ['err', name, message]."""
    return server.evaluate(f"return await ({script}).then(v => ['ok', v === undefined], "
                           "e => ['err', e && e.name, String(e && e.message)]);")


def case_launcher_count_set_cleared_and_gone_at_exit():
    with Session() as s:
        launcher = Launcher(s)
        server, shell, window = start_with_app(s)
        check(badge(server, "navigator.setAppBadge(5)") == ["ok", True], "setAppBadge(5) did not resolve empty")
        launcher.wait_for(5)
        first = launcher.signals()[-1]
        check(first["app_uri"] == APP_URI, f"the application's URI: {first}")
        check(first["types"] == {"count": "Int64", "count-visible": "Boolean"}, f"the properties' types: {first}")
        check(badge(server, "navigator.clearAppBadge()") == ["ok", True], "clearAppBadge did not resolve")
        launcher.wait_for(None, "the count hidden after clearAppBadge")
        badge(server, "navigator.setAppBadge(12)")
        launcher.wait_for(12)
        check(badge(server, "navigator.setAppBadge(0)") == ["ok", True], "setAppBadge(0) did not resolve")
        launcher.wait_for(None, "the count hidden after setAppBadge(0)")
        # A dot has no number for the launcher to show.
        badge(server, "navigator.setAppBadge(4)")
        launcher.wait_for(4)
        badge(server, "navigator.setAppBadge()")
        launcher.wait_for(None, "no launcher count for a dot")
        badge(server, "navigator.setAppBadge(3)")
        launcher.wait_for(3)
        status, out, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err}")
        check(launcher.counts()[-1] is None, f"the count left on the launcher at exit: {launcher.counts()}")
        check(launcher.counts() == [5, None, 12, None, 4, None, 3, None], f"the signals: {launcher.counts()}")


def case_a_reload_clears_the_badge_until_the_page_sets_it_again():
    with Session() as s:
        launcher = Launcher(s)
        server, shell, window = start_with_app(s)
        badge(server, "navigator.setAppBadge(8)")
        launcher.wait_for(8)
        # The document that ran the reload never answers; nothing waits for it.
        server.jobs.put({"id": 0, "code": "location.reload();"})
        server.wait_loaded(2)
        launcher.wait_for(None, "the count gone with the page that set it")
        badge(server, "navigator.setAppBadge(9)")
        launcher.wait_for(9)
        terminate(shell)


# What the Badging API makes of each argument: a TypeError, or the count it stands for (None
# clears the badge, "dot" is the badge without a number).
BAD_INPUTS = [
    ("NaN", "TypeError"),
    ("Infinity", "TypeError"),
    ("-Infinity", "TypeError"),
    ("-1", "TypeError"),
    ("-1.5", "TypeError"),
    ("2 ** 53", "TypeError"),
    ("1e300", "TypeError"),
    ("'abc'", "TypeError"),
    ("{}", "TypeError"),
    ("10n", "TypeError"),
    ("Symbol('x')", "TypeError"),
    ("3.7", 3),
    ("'42'", 42),
    ("true", 1),
    ("[7]", 7),
    ("2 ** 53 - 1", 2 ** 53 - 1),
    ("100", 100),
    ("-0.5", None),
    ("0.9", None),
    ("null", None),
    ("undefined", "dot"),
]


def case_bad_inputs_reject_or_are_converted_as_the_api_says():
    with Session() as s:
        launcher = Launcher(s)
        server, shell, window = start_with_app(s)
        # Each value comes after a marker no value stands for, so that what it showed is known.
        markers = (1000001, 1000002)
        marker = markers[1]
        for argument, expected in BAD_INPUTS:
            marker = markers[0] if marker == markers[1] else markers[1]
            badge(server, f"navigator.setAppBadge({marker})")
            launcher.wait_for(marker)
            before = len(launcher.signals())
            result = badge(server, f"navigator.setAppBadge({argument})")
            if expected == "TypeError":
                check(result[:2] == ["err", "TypeError"], f"setAppBadge({argument}): {result}")
                continue
            check(result == ["ok", True], f"setAppBadge({argument}) did not resolve: {result}")
            shown = None if expected == "dot" else expected
            launcher.wait_for(shown, f"setAppBadge({argument}) to show {expected}")
            check(len(launcher.signals()) > before, f"setAppBadge({argument}) sent nothing")
        # A rejected call changed nothing: the last marker still shows.
        badge(server, "navigator.setAppBadge(Symbol())")
        badge(server, "navigator.setAppBadge(5)")
        launcher.wait_for(5)
        signals = launcher.counts()
        allowed = {*markers, 5, None} | {e for _, e in BAD_INPUTS if isinstance(e, int)}
        check(all(c in allowed for c in signals), f"unexpected counts: {signals}")
        # The methods are the API's: on Navigator's prototype, taking an optional argument,
        # and refusing another `this`.
        shape = server.evaluate("""return [typeof Navigator.prototype.setAppBadge, navigator.setAppBadge.length,
            navigator.clearAppBadge.length, Object.keys(Navigator.prototype).includes('setAppBadge'),
            await navigator.setAppBadge.call({}, 1).then(() => 'ok', e => e.name)];""")
        check(shape == ["function", 0, 0, True, "TypeError"], f"the methods' shape: {shape}")
        terminate(shell)


def case_a_burst_of_calls_is_coalesced():
    with Session() as s:
        launcher = Launcher(s)
        server, shell, window = start_with_app(s)
        badge(server, "navigator.setAppBadge(1)")
        launcher.wait_for(1)
        before = len(launcher.signals())
        done = server.evaluate("""
            const calls = [];
            for (let i = 1; i <= 1000; ++i) calls.push(navigator.setAppBadge(i));
            await Promise.all(calls);
            return true;""")
        check(done is True, "the burst did not resolve")
        launcher.wait_for(1000)
        during = len(launcher.signals()) - before
        check(during <= 3, f"a thousand calls sent {during} signals: {launcher.counts()[before:]}")
        terminate(shell)


# A frame of another origin (data:, opaque) and a window the page opened call the API too.
PROBE = """<script>
navigator.setAppBadge(%d).then(() => 'resolved', e => 'rejected ' + e.name).then(r => %s);
</script>"""
POPUP = (b"<!doctype html><title>Pop-up</title><body>" +
         (PROBE % (11, "fetch('/popup-result', {method: 'POST', body: r})")).encode() + b"</body>")


def case_frames_and_popups_change_nothing():
    with Session() as s:
        launcher = Launcher(s)
        server, shell, window = start_with_app(s, pages={"/popup": POPUP})
        frame = server.evaluate("""
            const f = document.createElement('iframe');
            const got = new Promise(resolve => addEventListener('message', e => resolve(e.data)));
            f.src = 'data:text/html,' + encodeURIComponent(%s);
            document.body.appendChild(f);
            return await got;""" % json.dumps(PROBE % (9, "parent.postMessage(r, '*')")))
        check(frame == "resolved", f"the frame's call: {frame}")
        # A pop-up opens only on a click of the user's.
        server.evaluate("""
            const b = document.createElement('button');
            b.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%';
            b.onclick = () => window.open('/popup', 'pop', 'width=300,height=200');
            document.body.appendChild(b);
            return true;""")
        g = s.geometry(window)
        s.x("xdotool", "mousemove", "--sync", str(g["x"] + g["width"] // 2), str(g["y"] + g["height"] // 2))
        s.x("xdotool", "click", "1")
        wait_until(lambda: server.posts.get("/popup-result"), 20, what="the pop-up's call")
        check(server.posts["/popup-result"][0][1] == b"resolved", f"the pop-up's call: {server.posts['/popup-result']}")
        # Whatever they sent would have been drawn by now; the application's own call shows.
        time.sleep(1)
        badge(server, "navigator.setAppBadge(2)")
        launcher.wait_for(2)
        check(launcher.counts() == [2], f"a frame or a pop-up changed the badge: {launcher.counts()}")
        terminate(shell)


# The status icon and the window's icon ------------------------------------------------------

class StatusIcon:
    def __init__(self, s):
        self.bus = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"])
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        items = wait_until(lambda: [str(i) for i in watcher.Get(WATCHER, "RegisteredStatusNotifierItems",
                                                                dbus_interface=dbus.PROPERTIES_IFACE)],
                           15, what="the status icon on the watcher")
        name, path = items[0].split("/", 1)
        self.item = self.bus.get_object(name, "/" + path)

    def pixmaps(self):
        pixmaps = self.item.Get(ITEM, "IconPixmap", dbus_interface=dbus.PROPERTIES_IFACE)
        return {(int(w), int(h)): bytes(bytearray(data)) for w, h, data in pixmaps}


def red_pixels(argb):
    """How many pixels of an ARGB32 image are the badge's red."""
    return sum(1 for i in range(0, len(argb), 4)
               if argb[i] > 200 and argb[i + 1] > 180 and argb[i + 2] < 90 and argb[i + 3] < 80)


def window_icon(s, window):
    return s.x("xprop", "-id", window, "_NET_WM_ICON").stdout


def case_status_icon_and_window_icon_show_the_badge():
    with Session() as s:
        s.start_tray_watcher()
        launcher = Launcher(s)
        server, shell, window = start_with_app(s)
        icon = StatusIcon(s)
        plain = icon.pixmaps()
        plain_window = window_icon(s, window)
        check(plain and "_NET_WM_ICON(CARDINAL)" in plain_window, f"no window icon: {plain_window[:80]}")

        def shown_after(script, count):
            badge(server, script)
            launcher.wait_for(count)
            return wait_until(lambda: icon.pixmaps() if icon.pixmaps() != previous else None, 10,
                              what=f"the status icon after {script}")

        previous = plain
        seven = shown_after("navigator.setAppBadge(7)", 7)
        check(set(seven) == set(plain), f"the sizes changed: {sorted(seven)} against {sorted(plain)}")
        for size, pixels in seven.items():
            check(pixels != plain[size], f"no badge drawn at {size}")
            check(red_pixels(pixels) > red_pixels(plain[size]), f"no red badge at {size}")
        window_seven = wait_until(lambda: window_icon(s, window) if window_icon(s, window) != plain_window else None,
                                  10, what="the window's icon with the badge")
        previous = seven
        many = shown_after("navigator.setAppBadge(150)", 150)
        for size in many:
            check(many[size] != seven[size], f"'99+' is drawn as 7 is at {size}")
            # The wider text takes a wider badge.
            check(red_pixels(many[size]) >= red_pixels(seven[size]), f"'99+' narrower than 7 at {size}")
        check(shown_after_same(server, launcher, icon, "navigator.setAppBadge(123)", 123) == many,
              "every count above 99 is drawn as '99+'")
        window_many = window_icon(s, window)
        check(window_many not in (plain_window, window_seven), "the window's icon did not change for 99+")
        previous = many
        badge(server, "navigator.setAppBadge()")
        launcher.wait_for(None, "the dot")
        dot = wait_until(lambda: icon.pixmaps() if icon.pixmaps() != many else None, 10, what="the dot")
        for size in dot:
            check(dot[size] not in (plain[size], seven[size], many[size]), f"the dot drawn as a count at {size}")
            check(red_pixels(dot[size]) > red_pixels(plain[size]), f"no red dot at {size}")
        badge(server, "navigator.clearAppBadge()")
        wait_until(lambda: icon.pixmaps() == plain, 10, what="the plain status icon again")
        wait_until(lambda: window_icon(s, window) == plain_window, 10, what="the plain window icon again")
        terminate(shell)


def shown_after_same(server, launcher, icon, script, count):
    """The status icon's pixmaps once `script` has shown `count` on the launcher (the icon
    is drawn at the same moment)."""
    badge(server, script)
    launcher.wait_for(count)
    return icon.pixmaps()


def case_xembed_icon_shows_the_badge():
    with Session() as s:
        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                 "--height", "24"], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.processes.append(tray)
        wait_until(lambda: s.x("xdotool", "search", "--class", "trayer", check_status=False).stdout.strip(), 10,
                   what="the system tray")
        launcher = Launcher(s)
        server, shell, window = start_with_app(s)
        embedded = lambda: s.x("xdotool", "search", "--onlyvisible", "--classname", "dorvatak-tray",
                               check_status=False).stdout.split()
        wait_until(embedded, 20, what="the XEmbed icon")

        def picture():
            # Read off the screen, the icon looked up each time: the tray may embed it anew.
            icons = embedded()
            info = s.x("xwininfo", "-id", icons[0], check_status=False).stdout if icons else ""
            if "Map State: IsViewable" not in info:
                return b""
            g = s.geometry(icons[0])
            crop = f"{g['width']}x{g['height']}+{g['x']}+{g['y']}"
            return subprocess.run(["import", "-window", "root", "-crop", crop, "+repage", "rgba:-"], env=s.env,
                                  capture_output=True, timeout=20).stdout

        def settled():
            # The tray paints an icon it has just embedded in more than one go: the plain
            # icon is what two reads a moment apart agree on.
            first = picture()
            time.sleep(0.3)
            return first if first and picture() == first else None

        plain = wait_until(settled, 20, what="the XEmbed icon's pixels")
        badge(server, "navigator.setAppBadge(5)")
        launcher.wait_for(5)
        five = wait_until(lambda: picture() if picture() not in (b"", plain) else None, 10,
                          what="the XEmbed icon with the count")
        badge(server, "navigator.setAppBadge()")
        launcher.wait_for(None, "the dot")
        wait_until(lambda: picture() not in (b"", plain, five), 10, what="the XEmbed icon with the dot")
        badge(server, "navigator.clearAppBadge()")
        wait_until(lambda: picture() == plain, 10, what="the plain XEmbed icon again")
        terminate(shell)


if __name__ == "__main__":
    main(globals())
