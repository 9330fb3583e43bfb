#!/usr/bin/env python3
"""A shell that lives in the background: raised again by a second launch, and what it costs
while it waits. Side by side with Chromium's app mode in one run.

  tests/e2e/sandbox.sh python3 bench/lifecycle.py relaunch BUILD_DIR RUNS
  tests/e2e/sandbox.sh python3 bench/lifecycle.py background BUILD_DIR

The hand-over alone (bench/handover_floor.c, the C library and one message) is timed on the
same window beside DorvaTak's second copy: the floor of any relaunch through the rendezvous.
So is the full shell started as the second copy (dorvatak-shell, which loads GTK and WebKit
before it hands over), which is what the front program `dorvatak` saves a relaunch.

relaunch: the window is closed to the background (DorvaTak, a panel shows its status icon)
or minimized (Chromium, which has no background of its own); then the same command is run
again. Timed from just before the exec of the second copy to the X event that completes
"mapped and focused": the window manager's _NET_ACTIVE_WINDOW on the root names the window,
and the window is viewable. Events are read from the X server as they arrive (python-xlib),
not polled. Chromium's second copy hands its command line to the running browser, which
opens a new app window; that window is closed again after each run.

background: after the window is hidden (DorvaTak) or minimized (Chromium), or left open
(DorvaTak, for what hiding saves), and
DORVATAK_BENCH_SETTLE seconds (30), over DORVATAK_BENCH_MEASURE seconds (60): CPU time
(utime+stime of /proc/<pid>/stat) summed over the process tree, wake-ups per second
(voluntary context switches of every thread, /proc/<pid>/task/*/status) of the UI process
and of the whole tree, and PSS of the tree at the end.

The background session runs the desktop services the shell watches (the session's screen
savers, tests/e2e/helpers/screen_saver.py; the X server's idle alarms are Xvfb's own), and the
row "DorvaTak, without the desktop's watchers" is the same build with every watcher of the
desktop off (DORVATAK_BENCH_NO_DESKTOP_WATCHERS=1, read by the test and bench builds only):
the idle alarms, the screen savers, logind, and what else follows the desktop.

DORVATAK_BENCH_VARIANTS="name=path;name=path" adds other builds of the shell (for example
one without a lever) to both measurements.
"""
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
from harness import ORIGIN, TLS_DIR, AppServer, Session, TestFailure, wait_until  # noqa: E402
from process_tree import descendants, memory_kib  # noqa: E402
from compare import PAGE_JOBS, chromium_command, profile_env, stop  # noqa: E402
from Xlib import X  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402

PAGE = ROOT / "bench" / "idle_page.html"
CLOCK_TICK = os.sysconf("SC_CLK_TCK")


def picture(seed, size=512):
    """A PNG of noise: what a photo costs once decoded, and it does not compress away."""
    import random
    import struct
    import zlib
    rng = random.Random(seed)
    rows = b"".join(b"\0" + rng.randbytes(size * 3) for _ in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b"")


PICTURES = 6


def pages():
    served = {"/": PAGE.read_bytes(), "/page_jobs.js": PAGE_JOBS.read_bytes()}
    for i in range(PICTURES):
        served[f"/picture-{i}.png"] = picture(i)
    return served


class Shell:
    def __init__(self, name, binary=None, left_open=False, compact=False, env=None):
        self.name, self.binary, self.left_open, self.compact = name, binary, left_open, compact
        self.env = env or {}

    @property
    def is_chromium(self):
        return self.binary is None


def shells(build):
    found = [Shell("DorvaTak", str(build / "dorvatak"))]
    for item in filter(None, os.environ.get("DORVATAK_BENCH_VARIANTS", "").split(";")):
        name, path = item.split("=", 1)
        found.append(Shell(name, path))
    if shutil.which("chromium"):
        found.append(Shell("Chromium --app"))
    return found


class XWatch:
    """A connection of its own to the X server, reading events as they come."""

    def __init__(self, display_name):
        self.display = xdisplay.Display(display_name)
        self.root = self.display.screen().root
        self.active_atom = self.display.intern_atom("_NET_ACTIVE_WINDOW")
        self.clients_atom = self.display.intern_atom("_NET_CLIENT_LIST")
        self.root.change_attributes(event_mask=X.PropertyChangeMask)
        self.display.sync()

    def close(self):
        self.display.close()

    def watch(self, window_id):
        window = self.display.create_resource_object("window", window_id)
        window.change_attributes(event_mask=X.StructureNotifyMask | X.FocusChangeMask)
        self.display.sync()

    def root_windows(self, atom):
        prop = self.root.get_full_property(atom, X.AnyPropertyType)
        return [int(v) for v in prop.value] if prop is not None else []

    def active(self):
        values = self.root_windows(self.active_atom)
        return values[0] if values else 0

    def clients(self):
        return set(self.root_windows(self.clients_atom))

    def viewable(self, window_id):
        try:
            window = self.display.create_resource_object("window", window_id)
            return window.get_attributes().map_state == X.IsViewable
        except Exception:  # the window went away meanwhile
            return False

    def drain(self):
        self.display.sync()
        while self.display.pending_events():
            self.display.next_event()

    def events(self, timeout):
        """Yields (arrival time, event) until `timeout` seconds have passed."""
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                yield time.monotonic(), event
            left = deadline - time.monotonic()
            if left <= 0:
                return
            select.select([self.display.fileno()], [], [], left)


def start_shell(session, server, shell):
    """Starts `shell` with a fresh profile, waits for its page to paint; returns (process,
    command, env, window id)."""
    profile = Path(tempfile.mkdtemp(prefix="profile-", dir=session.root))
    env = profile_env(session, profile)
    env.update(shell.env)
    command = chromium_command(profile / "chromium") if shell.is_chromium else [shell.binary]
    painted_before = len(server.posts.get("/painted", []))
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: len(server.posts.get("/painted", [])) > painted_before, 60, 0.05, what=f"{shell.name} paint")
    watch = XWatch(session.display)
    try:
        window = wait_until(lambda: watch.active() or None, 20, 0.05, what=f"{shell.name}'s window focused")
    finally:
        watch.close()
    return process, command, env, window


def send_to_background(session, shell, window):
    """Closes DorvaTak's window (hidden behind its status icon) or minimizes Chromium's."""
    if shell.is_chromium:
        session.x("xdotool", "windowminimize", str(window))
    else:
        session.x("wmctrl", "-i", "-c", f"{window:#x}")
    watch = XWatch(session.display)
    try:
        wait_until(lambda: not watch.viewable(window), 10, 0.05, what=f"{shell.name}'s window to go")
    finally:
        watch.close()


def relaunch_once(session, shell, command, env, window):
    """One second launch; returns (seconds to mapped and focused, seconds to the X map of the
    known window or None, seconds to the second copy's exit, the window that came)."""
    watch = XWatch(session.display)
    try:
        before = watch.clients()
        if not shell.is_chromium:
            watch.watch(window)
        watch.drain()
        mapped = None
        start = time.monotonic()
        second = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        done = None
        for at, event in watch.events(30):
            if event.type == X.MapNotify and not shell.is_chromium and mapped is None:
                mapped = at - start
            if event.type != X.PropertyNotify or event.atom != watch.active_atom:
                continue
            active = watch.active()
            ours = active == window if not shell.is_chromium else active != 0 and active not in before
            if ours and watch.viewable(active):
                done = (at - start, active)
                break
        if done is None:
            stop(second)
            raise TestFailure(f"{shell.name}: the window did not come back focused")
        try:
            second.wait(20)
        except subprocess.TimeoutExpired:
            stop(second)
            raise TestFailure(f"{shell.name}: the second copy did not end")
        exited = time.monotonic() - start
        return done[0], mapped, exited, done[1]
    finally:
        watch.close()


def relaunch(build, runs):
    results = []
    floor = build / "bench" / "dorvatak_bench_handover_floor"
    with Session() as session:
        session.start_tray_watcher()
        server = AppServer(pages=pages()).start()
        for shell in shells(build):
            process, command, env, window = start_shell(session, server, shell)
            if not shell.is_chromium:
                session.wait_for_status_icon()
            kinds = [(shell.name, command)]
            if shell.name == "DorvaTak":
                # The full shell as its own second copy, as every launch was before the front
                # program: it loads GTK and WebKit, then hands over.
                kinds.append(("DorvaTak without the front program (dorvatak-shell)",
                              [str(build / "dorvatak-shell")] + command[1:]))
                if floor.exists():
                    kinds.append(("hand-over alone (bench/handover_floor.c)", [str(floor)]))
            measured = {name: ([], [], []) for name, _ in kinds}
            for _ in range(runs):
                # The shell's own second copy and the floor take turns on the same window.
                for name, launched in kinds:
                    send_to_background(session, shell, window)
                    time.sleep(1)
                    took, mapped, exited, came = relaunch_once(session, shell, launched, env, window)
                    times, maps, exits = measured[name]
                    times.append(took * 1000)
                    exits.append(exited * 1000)
                    if mapped is not None:
                        maps.append(mapped * 1000)
                    if shell.is_chromium:
                        # The new app window goes; the first one, minimized, keeps the browser.
                        session.x("wmctrl", "-i", "-c", f"{came:#x}")
                        watch = XWatch(session.display)
                        try:
                            wait_until(lambda: came not in watch.clients(), 10, 0.05, what="the new window to close")
                        finally:
                            watch.close()
            results.extend((name, *measured[name]) for name, _ in kinds)
            stop(process)
    print(f"{runs} runs each; time from the exec of the second copy to the window mapped and focused "
          "(the window manager's _NET_ACTIVE_WINDOW names it and it is viewable), read from X events.")
    print()
    print("| Second copy | relaunch to focus, median (ms) | range (ms) | X map of the window, median (ms) "
          "| second copy's exit, median (ms) |")
    print("|---|---|---|---|---|")
    for name, times, maps, exits in results:
        mapped = f"{statistics.median(maps):.1f}" if maps else "n/a (a new window)"
        print(f"| {name} | {statistics.median(times):.1f} | {min(times):.1f}-{max(times):.1f} | {mapped} "
              f"| {statistics.median(exits):.1f} |")
    chromium = next((r for r in results if r[0] == "Chromium --app"), None)
    if chromium:
        for name, times, _, _ in results:
            if name != chromium[0]:
                print(f"\n{name} / {chromium[0]}: relaunch to focus "
                      f"{statistics.median(times) / statistics.median(chromium[1]):.2f}.")


def tree_counters(pid):
    """pid -> (CPU seconds, {thread id: (voluntary switches, involuntary switches)}) for the
    process and all it started. A thread counts by its own id, so that one that ends during
    the interval takes nothing away from the others."""
    counters = {}
    for p in [pid] + descendants(pid):
        try:
            fields = Path(f"/proc/{p}/stat").read_text().rsplit(")", 1)[1].split()
            cpu = (int(fields[11]) + int(fields[12])) / CLOCK_TICK
            tasks = list(Path(f"/proc/{p}/task").iterdir())
        except (OSError, IndexError, ValueError):
            continue
        threads = {}
        for task in tasks:
            try:
                status = (task / "status").read_text().splitlines()
            except OSError:
                continue
            values = dict(line.split(":", 1) for line in status if "ctxt_switches" in line)
            threads[int(task.name)] = (int(values["voluntary_ctxt_switches"]), int(values["nonvoluntary_ctxt_switches"]))
        counters[p] = (cpu, threads)
    return counters


def counter_delta(first, last):
    """pid -> (CPU seconds, voluntary switches of all threads, of the main thread)."""
    delta = {}
    for p, (cpu, threads) in last.items():
        before_cpu, before_threads = first.get(p, (0, {}))
        voluntary = sum(max(0, v[0] - before_threads.get(t, (0, 0))[0]) for t, v in threads.items())
        main = max(0, threads.get(p, (0, 0))[0] - before_threads.get(p, (0, 0))[0])
        delta[p] = (max(0.0, cpu - before_cpu), voluntary, main)
    return delta


def process_name(pid):
    """The process's name, with the engine's helper named by its executable."""
    try:
        argv = Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace").replace("\0", " ").split()
    except OSError:
        return "?"
    name = argv[0].rsplit("/", 1)[-1] if argv else "?"
    kind = next((a.split("=", 1)[1] for a in argv if a.startswith("--type=")), None)
    return f"{name} ({kind})" if kind else name


def thread_switches(pid):
    """thread name -> voluntary switches, over the threads of one process."""
    named = {}
    try:
        tasks = list(Path(f"/proc/{pid}/task").iterdir())
    except OSError:
        return named
    for task in tasks:
        try:
            name = (task / "comm").read_text().strip()
            value = next(int(l.split()[1]) for l in (task / "status").read_text().splitlines()
                         if l.startswith("voluntary_ctxt_switches:"))
        except (OSError, StopIteration):
            continue
        named[name] = named.get(name, 0) + value
    return named


def where_the_interval_went(delta, first_threads, last_threads, elapsed):
    """From the counters of an interval (counter_delta, and thread_switches of the UI process at
    its start and end): each process's CPU in ms a minute, wake-ups a second and name, and the
    UI process's threads by name with their wake-ups a second; both busiest first."""
    per_process = sorted(((d[0] * 1000 * 60 / elapsed, d[1] / elapsed, process_name(p)) for p, d in delta.items()),
                         reverse=True)
    threads = sorted(((v - first_threads.get(k, 0)) / elapsed, k) for k, v in last_threads.items())[::-1]
    return per_process, threads


def background_once(session, server, shell, settle, measure):
    process, _, _, window = start_shell(session, server, shell)
    if not shell.is_chromium:
        session.wait_for_status_icon()
    seen = len(server.posts.get("/visibility", []))
    if shell.compact:
        # The compact window stays on screen, on top of the user's work: nothing hides it.
        server.evaluate("await window.dorvatak.invoke('compact_window', {width: 360, height: 240}); return true;")
        visibility = server.evaluate("return document.visibilityState;")
    elif shell.left_open:
        visibility = server.evaluate("return document.visibilityState;")
    else:
        send_to_background(session, shell, window)
        try:
            wait_until(lambda: len(server.posts.get("/visibility", [])) > seen, 10, 0.05, what="visibilitychange")
            visibility = server.posts["/visibility"][-1][1].decode()
        except TestFailure:
            visibility = "visible (no change seen)"
    time.sleep(settle)
    pid = process.pid
    first = tree_counters(pid)
    first_threads = thread_switches(pid)
    began = time.monotonic()
    time.sleep(measure)
    last = tree_counters(pid)
    last_threads = thread_switches(pid)
    elapsed = time.monotonic() - began
    pss = memory_kib(pid, "Pss") / 1024
    # A process that started during the interval counts from zero; one that ended is gone.
    delta = counter_delta(first, last)
    result = {
        "name": shell.name, "visibility": visibility, "processes": len(last), "pss": pss,
        "cpu_ms": sum(d[0] for d in delta.values()) * 1000,
        "tree_wakeups": sum(d[1] for d in delta.values()) / elapsed,
        "ui_wakeups": delta.get(pid, (0, 0, 0))[1] / elapsed,
        "ui_main_wakeups": delta.get(pid, (0, 0, 0))[2] / elapsed,
    }
    result["per_process"], threads = where_the_interval_went(delta, first_threads, last_threads, elapsed)
    result["ui_threads"] = threads[:4]
    stop(process)
    return result


def background_shells(build):
    """The shells of both measurements, DorvaTak's window left open (shown, not focused):
    what hiding the window saves, the page's visibility going hidden included; and its compact
    window, which stays on screen beside the user's work; and the hidden window without the
    desktop's watchers, for what they cost."""
    found = shells(build)
    return found[:1] + [Shell("DorvaTak, without the desktop's watchers", found[0].binary,
                              env={"DORVATAK_BENCH_NO_DESKTOP_WATCHERS": "1"}),
                        Shell("DorvaTak, window left open", found[0].binary, left_open=True),
                        Shell("DorvaTak, compact window", found[0].binary, compact=True)] + found[1:]


def background(build):
    settle = float(os.environ.get("DORVATAK_BENCH_SETTLE", "30"))
    measure = float(os.environ.get("DORVATAK_BENCH_MEASURE", "60"))
    rounds = int(os.environ.get("DORVATAK_BENCH_ROUNDS", "1"))
    measured = {}
    with Session() as session:
        session.start_tray_watcher()
        session.start_helper("screen_saver.py", bus_name="org.gnome.ScreenSaver")
        server = AppServer(pages=pages()).start()
        # Rounds take the shells in turn, so that a slow minute of a shared machine does not
        # fall on one shell alone.
        for _ in range(rounds):
            for shell in background_shells(build):
                measured.setdefault(shell.name, []).append(background_once(session, server, shell, settle, measure))
    results = []
    for name, runs in measured.items():
        result = dict(runs[len(runs) // 2])
        for key in ("cpu_ms", "tree_wakeups", "ui_wakeups", "ui_main_wakeups", "pss"):
            result[key] = statistics.median(r[key] for r in runs)
        result["pss_spread"] = (min(r["pss"] for r in runs), max(r["pss"] for r in runs))
        results.append(result)
    taken = "one round" if rounds == 1 else f"{rounds} rounds, medians"
    print(f"{taken}; settled {settle:g} s after the window went, then measured over {measure:g} s; the page "
          f"(bench/idle_page.html) shows {PICTURES} pictures of 512x512 pixels and runs a once-a-second clock, "
          "a CSS animation and a long poll of 15 s.")
    print()
    print("| Shell | page's visibilityState | CPU of the tree (ms per minute) | wake-ups/s, UI process "
          "(its main thread) | wake-ups/s, tree | PSS of the tree (MiB) | processes |")
    print("|---|---|---|---|---|---|---|")

    def spread(r):
        low, high = r["pss_spread"]
        return f" ({low:.0f}-{high:.0f})" if rounds > 1 else ""
    for r in results:
        per_minute = r["cpu_ms"] * 60 / measure
        print(f"| {r['name']} | {r['visibility']} | {per_minute:.0f} | {r['ui_wakeups']:.1f} ({r['ui_main_wakeups']:.1f}) "
              f"| {r['tree_wakeups']:.1f} | {r['pss']:.1f}{spread(r)} | {r['processes']} |")
    print()
    for r in results:
        busiest = ", ".join(f"{name} {rate:.1f}" for rate, name in r["ui_threads"] if rate > 0)
        print(f"- {r['name']}, the UI process's busiest threads (wake-ups/s): {busiest or 'none'}")
        each = ", ".join(f"{name} {cpu:.0f} ms/min {rate:.1f}/s" for cpu, rate, name in r["per_process"])
        print(f"- {r['name']}, each process (CPU, wake-ups): {each}")
    base = results[0]
    for other in results[1:]:
        cpu = f"{base['cpu_ms'] / other['cpu_ms']:.2f}" if other["cpu_ms"] else "n/a"
        print(f"\n{base['name']} / {other['name']}: CPU {cpu}, wake-ups of the tree "
              f"{base['tree_wakeups'] / max(other['tree_wakeups'], 1e-9):.2f}, PSS {base['pss'] / other['pss']:.2f}.")


def main():
    mode, build = sys.argv[1], Path(sys.argv[2])
    if mode == "relaunch":
        relaunch(build, int(sys.argv[3]) if len(sys.argv) > 3 else 5)
    elif mode == "background":
        background(build)
    else:
        sys.exit(f"unknown mode {mode}")


if __name__ == "__main__":
    main()
