#!/usr/bin/env python3
"""A day in the background, compressed to its first ten minutes: what a hidden shell costs 1, 6
and 10 minutes after its window went, side by side with Chromium's minimized app window, and
whether what the page must hear while hidden still arrives at once.

  tests/e2e/sandbox.sh python3 bench/background_day.py BUILD_DIR

The shells run at the same time on one display, each with a profile and a runtime directory
of its own (so that the two DorvaTak copies do not hand over to each other), started a few
seconds apart and each sent to the background as soon as its page has painted: DorvaTak's
window closed (a panel shows its status icon, so it is hidden), Chromium's minimized. For each
shell, over the minute that ends 1, 6 and 10 minutes after its window went: CPU time
(utime+stime) summed over its process tree, wake-ups a second (voluntary context switches of
every thread) of the UI process and of the tree, and PSS of the tree at the minute's end. The
page (bench/idle_page.html, with bench/day_page_notes.js beside its script) keeps a
once-a-second clock and notes when each tick came, so the table also shows how far apart the hidden page's 1 s timer fired in each of those minutes.

After the ten minutes, what must stay immediate is timed: a message the server sends down the
page's long poll (as a WebSocket or a fetch answer would bring one), from the server's send to
the page's note of it; and for DorvaTak an event of the shell's own to the page (dt-open-url,
from a second launch with a deep link), from the launch to the page's note of it.

"DorvaTak, usual throttling throughout" is the same build with the switch to the strong
throttling kept from the engine (bench/engine_levers.c, DORVATAK_BENCH_USUAL_THROTTLING): what
the shell did before it had that policy.
"""
import json
import os
import queue
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
from harness import AppServer, Session, TestFailure, wait_until  # noqa: E402
from compare import PAGE_JOBS, chromium_command, side_by_side_env, stop  # noqa: E402
from lifecycle import (PICTURES, XWatch, counter_delta, picture, thread_switches, tree_counters,  # noqa: E402
                       where_the_interval_went)
from process_tree import memory_kib  # noqa: E402

PAGE = ROOT / "bench" / "idle_page.html"
NOTES = ROOT / "bench" / "day_page_notes.js"
MINUTES = (1, 6, 10)


class Shell:
    def __init__(self, name, command, env=None, chromium=False):
        self.name, self.command, self.env, self.chromium = name, command, env or {}, chromium
        self.process = self.instance = self.hidden_at = None
        self.minutes = {}


def shells(build):
    found = [Shell("DorvaTak", [str(build / "dorvatak")])]
    levers = build / "bench" / "dorvatak_bench_engine_levers.so"
    if levers.exists():
        # Preloaded into the shell itself: the front program would take the preload and exec
        # the shell without it.
        found.append(Shell("DorvaTak, usual throttling throughout", [str(build / "dorvatak-shell")],
                           {"LD_PRELOAD": str(levers), "DORVATAK_BENCH_USUAL_THROTTLING": "1"}))
    if shutil.which("chromium"):
        found.append(Shell("Chromium --app", None, chromium=True))
    return found


def pages():
    # The idle page of the other background table, with the notes of this one beside its script.
    page = PAGE.read_bytes().replace(b'<script src="/page_jobs.js">',
                                     b'<script src="/day_page_notes.js"></script>\n<script src="/page_jobs.js">', 1)
    served = {"/": page, "/page_jobs.js": PAGE_JOBS.read_bytes(), "/day_page_notes.js": NOTES.read_bytes()}
    for i in range(PICTURES):
        served[f"/picture-{i}.png"] = picture(i)
    return served


def posted(server, path):
    return [json.loads(body) for _, body in server.posts.get(path, [])]


def start_and_hide(session, server, shell):
    profile, env = side_by_side_env(session)
    env.update(shell.env)
    shell.env = env
    command = chromium_command(profile / "chromium") if shell.chromium else shell.command
    before = len(posted(server, "/day-painted"))
    shell.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: len(posted(server, "/day-painted")) > before, 60, 0.05, what=f"{shell.name} paint")
    shell.instance = posted(server, "/day-painted")[before]["instance"]
    watch = XWatch(session.display)
    try:
        window = wait_until(lambda: watch.active() or None, 20, 0.05, what=f"{shell.name}'s window focused")
    finally:
        watch.close()
    time.sleep(2)  # the page settles as a user's would before the window is closed
    if shell.chromium:
        session.x("xdotool", "windowminimize", str(window))
    else:
        session.x("wmctrl", "-i", "-c", f"{window:#x}")
    wait_until(lambda: any(v["instance"] == shell.instance and v["state"] == "hidden"
                           for v in posted(server, "/day-visibility")), 10, 0.05, what=f"{shell.name} hidden")
    shell.hidden_at = time.monotonic()


def measure_minutes(shells_running):
    """Counters at the start and end of each measured minute, for every shell on its own clock."""
    due = sorted((s.hidden_at + 60 * (m - 1), "start", m, s) for s in shells_running for m in MINUTES)
    due += sorted((s.hidden_at + 60 * m, "end", m, s) for s in shells_running for m in MINUTES)
    due.sort(key=lambda d: d[0])
    started = {}
    for at, kind, minute, shell in due:
        time.sleep(max(0.0, at - time.monotonic()))
        pid = shell.process.pid
        if kind == "start":
            started[(shell.name, minute)] = (time.monotonic(), tree_counters(pid), thread_switches(pid))
            continue
        began, first, first_threads = started[(shell.name, minute)]
        last, last_threads = tree_counters(pid), thread_switches(pid)
        elapsed = time.monotonic() - began
        delta = counter_delta(first, last)
        per_process, ui_threads = where_the_interval_went(delta, first_threads, last_threads, elapsed)
        shell.minutes[minute] = {
            "cpu_ms": sum(d[0] for d in delta.values()) * 1000 * 60 / elapsed,
            "ui_wakeups": delta.get(pid, (0, 0, 0))[1] / elapsed,
            "tree_wakeups": sum(d[1] for d in delta.values()) / elapsed,
            "pss": memory_kib(pid, "Pss") / 1024,
            "processes": per_process,
            "ui_threads": ui_threads,
        }


def ticks_and_messages(server, running):
    """Sends messages down the pages' long polls until every page has answered one; returns
    instance -> (the page's report of its ticks, milliseconds from the send to the page)."""
    reports = {}
    for _ in range(2 * len(running) + 2):
        if len(reports) == len(running):
            break
        before = len(posted(server, "/report"))
        sent = time.time() * 1000
        server.jobs.put({"id": -1, "code": f"return window.report({sent});"})
        try:
            wait_until(lambda: len(posted(server, "/report")) > before, 30, 0.01, what="a page's report")
        except TestFailure:
            continue
        for report in posted(server, "/report")[before:]:
            reports.setdefault(report["instance"], (report, report["heard"] - report["sent"]))
    # A message no page took (every page answered already) must not reach a later run.
    while True:
        try:
            server.jobs.get_nowait()
        except queue.Empty:
            break
    return reports


def shell_event(server, build, shell):
    """Milliseconds from a second launch with a deep link to the page's note of the event."""
    before = len(posted(server, "/event"))
    launched = time.time() * 1000
    subprocess.run([str(build / "dorvatak"), "dorvatak://open/day"], env=shell.env, check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    try:
        wait_until(lambda: any(e["instance"] == shell.instance for e in posted(server, "/event")[before:]), 30, 0.01,
                   what="the page's event")
    except TestFailure:
        return None
    heard = next(e for e in posted(server, "/event")[before:] if e["instance"] == shell.instance)["heard"]
    return heard - launched


def gaps_in(report, minute):
    """Mean and largest gap (s) between the clock's ticks in the minute that ends `minute`
    minutes after the window went."""
    gaps = [g for at, g in report["gaps"] if 60 * (minute - 1) <= at < 60 * minute]
    if not gaps:
        return None
    return sum(gaps) / len(gaps), max(gaps)


def main():
    build = Path(sys.argv[1])
    with Session() as session:
        session.start_tray_watcher()
        server = AppServer(pages=pages()).start()
        running = shells(build)
        for shell in running:
            start_and_hide(session, server, shell)
        measure_minutes(running)
        reports = ticks_and_messages(server, running)
        events = {s.name: shell_event(server, build, s) for s in running if not s.chromium}
        for shell in running:
            stop(shell.process)

    print(f"{len(running)} shells side by side, hidden (DorvaTak) or minimized (Chromium) for ten minutes; "
          "the page (bench/idle_page.html with bench/day_page_notes.js) shows 6 pictures, runs a once-a-second "
          "clock, a CSS animation and a "
          "long poll of 15 s.")
    print()
    print("| Shell | minute after hiding | CPU of the tree (ms per minute) | wake-ups/s, UI process | wake-ups/s, tree "
          "| PSS of the tree (MiB) | the 1 s clock's gaps, mean / largest (s) |")
    print("|---|---|---|---|---|---|---|")
    for shell in running:
        report = reports.get(shell.instance, (None, None))[0]
        for minute in MINUTES:
            m = shell.minutes[minute]
            gaps = gaps_in(report, minute) if report else None
            gap_text = f"{gaps[0]:.1f} / {gaps[1]:.1f}" if gaps else "n/a"
            print(f"| {shell.name} | {minute} | {m['cpu_ms']:.0f} | {m['ui_wakeups']:.2f} | {m['tree_wakeups']:.1f} "
                  f"| {m['pss']:.1f} | {gap_text} |")
    chromium = next((s for s in running if s.chromium), None)
    if chromium:
        print()
        for shell in running:
            if shell is chromium:
                continue
            ratios = []
            for minute in MINUTES:
                mine, theirs = shell.minutes[minute], chromium.minutes[minute]
                cpu = f"{mine['cpu_ms'] / theirs['cpu_ms']:.2f}" if theirs["cpu_ms"] else "n/a"
                ratios.append(f"at {minute} min CPU {cpu}, PSS {mine['pss'] / theirs['pss']:.2f}")
            print(f"{shell.name} / {chromium.name}: " + "; ".join(ratios) + ".")
            print()
    last = MINUTES[-1]
    print(f"Where the minute that ends {last} minutes after hiding went:")
    print()
    for shell in running:
        m = shell.minutes[last]
        processes = ", ".join(f"{name} {cpu:.0f} ms/min {woke:.2f}/s" for cpu, woke, name in m["processes"])
        threads = ", ".join(f"{name} {woke:.2f}" for woke, name in m["ui_threads"] if woke >= 0.01) or "none"
        print(f"- {shell.name}, each process (CPU, wake-ups): {processes}; the UI process's threads that woke "
              f"(wake-ups/s): {threads}.")
    print()
    print("What stays immediate while hidden, after the ten minutes:")
    print()
    for shell in running:
        latency = reports.get(shell.instance, (None, None))[1]
        text = f"{latency:.0f} ms" if latency is not None else "no page took one"
        line = f"- {shell.name}: a message down the long poll reached the page in {text}"
        if shell.name in events:
            event = events[shell.name]
            line += (f"; dt-open-url from a second launch with a deep link reached it {event:.0f} ms after the launch"
                     if event is not None else "; dt-open-url did not arrive")
        print(line + ".")


if __name__ == "__main__":
    main()
