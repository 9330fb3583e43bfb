#!/usr/bin/env python3
"""What the page is told of its desktop: window.dorvatak.desktop as its first script reads it,
the dt-desktop event as a panel comes and goes, and the documents that are told nothing."""
import json
import time

from harness import HERE, AppServer, Session, check, main, start_with_app, terminate, wait_until

FOREIGN_PORT = 47444  # the trusted site: it may show in the window, and may not call the bridge
FOREIGN = f"https://127.0.0.1:{FOREIGN_PORT}"
KEYS = ["session", "tray", "notifications", "launcherCount", "shortcut", "colorScheme", "autostart"]

# The test application's page, with a first script that reads the record before anything else
# of the page runs and keeps every dt-desktop event it hears.
APP_PAGE = (HERE / "app_page.html").read_bytes().replace(b"<script>", b"""<script>
window.atLoad = (() => {
  const d = window.dorvatak;
  return { has: 'desktop' in d, record: d.desktop === undefined ? 'undefined' : JSON.stringify(d.desktop) };
})();
window.heard = [];
window.dorvatak.listen('dt-desktop', (m) => window.heard.push(m.payload));
</script><script>""", 1)


def record(server):
    return server.evaluate("return window.dorvatak.desktop;")


def started(s, watcher):
    if watcher:
        s.start_tray_watcher()
    return start_with_app(s, pages={"/": APP_PAGE})


def stop_watcher(s):
    watcher = next(p for p in s.processes if "status_notifier_watcher.py" in " ".join(p.args))
    watcher.terminate()
    watcher.wait(5)


def case_desktop_as_the_page_reads_it_at_load():
    with Session() as s:
        server, shell, window = started(s, watcher=True)
        at_load = server.evaluate("return window.atLoad;")
        check(at_load["has"], f"no desktop on window.dorvatak at load: {at_load}")
        first = json.loads(at_load["record"])
        check(sorted(first) == sorted(KEYS), f"keys at load: {first}")
        check(first["session"] == "x11", f"session {first}")
        # The focus shortcut is grabbed on this X server; nothing on this bus reads a launcher
        # count, nor says that nothing does; the shell does not start at login.
        check((first["shortcut"], first["launcherCount"], first["autostart"], first["colorScheme"])
              == ("bound", None, False, "light"), f"at load: {first}")
        # The panel may take the icon while the page loads; then the page heard it.
        heard = server.evaluate("return window.heard;")
        check(first["tray"] == "sni" or any(h["tray"] == "sni" for h in heard), f"at load {first}, heard {heard}")
        now = wait_until(lambda: (lambda r: r if r["tray"] == "sni" else None)(record(server)), 10,
                         what="the tray in the record")
        check({k: v for k, v in now.items() if k != "tray"} == {k: v for k, v in first.items() if k != "tray"},
              f"at load {first}, now {now}")

        # The page cannot change what it reads, nor put another record in its place.
        tried = server.evaluate("""
            'use strict';
            const d = window.dorvatak;
            const attempts = {
              replace: () => { d.desktop = { tray: 'xembed' }; },
              field: () => { d.desktop.tray = 'xembed'; },
              add: () => { d.desktop.extra = 1; },
              remove: () => { delete d.desktop.session; },
              redefine: () => Object.defineProperty(d, 'desktop', { value: {} }),
            };
            const out = {};
            for (const [name, attempt] of Object.entries(attempts)) {
              try { attempt(); out[name] = 'changed'; } catch (e) { out[name] = e instanceof TypeError ? 'refused' : String(e); }
            }
            out.frozen = Object.isFrozen(d.desktop);
            out.record = d.desktop;
            return out;""")
        check(all(tried[k] == "refused" for k in ("replace", "field", "add", "remove", "redefine")),
              f"the page changed its record: {tried}")
        check(tried["frozen"] and tried["record"] == now, f"after the attempts: {tried}")
        # Nor through an event of that name of its own: its listeners hear it, the record stays.
        spoofed = server.evaluate("""
            const heard = new Promise(resolve => window.dorvatak.once('dt-desktop', (m) => resolve(m.payload)));
            await window.dorvatak.emit('dt-desktop', { tray: 'xembed' });
            return { heard: await heard, record: window.dorvatak.desktop };""")
        check(spoofed == {"heard": {"tray": "xembed"}, "record": now}, f"after the page's own event: {spoofed}")
        # A reload reads the record as it stands.
        server.evaluate("setTimeout(() => location.reload(), 500); return true;")
        server.wait_loaded(2)
        again = server.evaluate("return window.atLoad;")
        check(again["has"] and json.loads(again["record"]) == now, f"after a reload: {again}")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err!r}")


def case_desktop_event_as_a_panel_comes_and_goes():
    with Session() as s:
        server, shell, window = started(s, watcher=False)
        first = json.loads(server.evaluate("return window.atLoad;")["record"])
        check(first["tray"] is None, f"a tray without a panel: {first}")
        # Nothing changed yet, so nothing was told.
        time.sleep(1)
        check(server.evaluate("return window.heard;") == [], "an event before anything changed")

        s.start_tray_watcher()
        heard = wait_until(lambda: server.evaluate("return window.heard;"), 15, what="dt-desktop for the panel")
        check([h["tray"] for h in heard] == ["sni"], f"heard {heard}")
        check(heard[0] == {**first, "tray": "sni"}, f"the event's record {heard[0]} beside {first}")
        check(record(server) == heard[0], "the record the page reads is not the one it heard")

        stop_watcher(s)
        heard = wait_until(lambda: (lambda h: h if len(h) == 2 else None)(server.evaluate("return window.heard;")),
                           15, what="dt-desktop for the panel's going")
        check(heard[1] == first, f"after the panel went: {heard}")
        check(record(server) == first, "the record the page reads once the panel went")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err!r}")


def case_launcher_count_follows_a_dock_that_shows_it():
    with Session() as s:
        # A dock that shows launcher counts runs before the shell: the page knows at load.
        dock = s.start_helper("plank_dock.py", bus_name="net.launchpad.plank")
        server, shell, window = started(s, watcher=False)
        first = json.loads(server.evaluate("return window.atLoad;")["record"])
        check(first["launcherCount"] is True, f"at load with a dock: {first}")
        dock.terminate()
        dock.wait(5)
        heard = wait_until(lambda: server.evaluate("return window.heard;"), 15, what="dt-desktop for the dock's going")
        # Nothing else on this bus says whether a count shows.
        check(heard == [{**first, "launcherCount": None}], f"heard {heard}")
        s.start_helper("plank_dock.py", bus_name="net.launchpad.plank")
        heard = wait_until(lambda: (lambda h: h if len(h) == 2 else None)(server.evaluate("return window.heard;")),
                           15, what="dt-desktop for the dock's return")
        check(heard[1] == first and record(server) == first, f"heard {heard}")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err!r}")


def case_foreign_frames_and_pages_have_no_desktop():
    probe = b"""<!doctype html><script>
      const r = { own: typeof window.dorvatak };
      r.desktop = window.dorvatak ? ('desktop' in window.dorvatak) : null;
      if (parent !== window) parent.postMessage(r, '*');
      else fetch('/loaded', { method: 'POST', body: JSON.stringify(r) });
    </script>"""
    with Session() as s:
        server, shell, window = started(s, watcher=True)
        foreign = AppServer(port=FOREIGN_PORT, pages={"/probe": probe}).start()
        framed = server.evaluate(f"""
            const f = document.createElement('iframe');
            const report = new Promise(resolve => {{
              addEventListener('message', (e) => {{ if (e.source === f.contentWindow) resolve(e.data); }});
              setTimeout(() => resolve('no report'), 10000);
            }});
            f.src = '{FOREIGN}/probe';
            document.body.appendChild(f);
            const same = document.createElement('iframe');
            same.srcdoc = '<p>x</p>';
            const loaded = new Promise(resolve => same.onload = resolve);
            document.body.appendChild(same);
            await loaded;
            return {{ foreign: await report, sameOrigin: typeof same.contentWindow.dorvatak }};""")
        check(framed == {"foreign": {"own": "undefined", "desktop": None}, "sameOrigin": "undefined"},
              f"frames: {framed}")

        # A page of another origin in the window keeps the bridge's object, without the desktop.
        server.evaluate(f"setTimeout(() => location.href = '{FOREIGN}/probe', 500); return true;")
        foreign.wait_loaded()
        check(json.loads(foreign.loaded[0]) == {"own": "object", "desktop": False}, f"foreign page: {foreign.loaded}")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err!r}")


if __name__ == "__main__":
    main(globals())
