#!/usr/bin/env python3
"""Where one start's time goes: a timeline of the start-up from every process's own clock.

The shell's processes mark their moments (src/platform/posix/startup_marks.hpp) on the
monotonic clock, which every process of the machine shares; the loopback server notes when
the first request arrived and when its answer was sent; the page reports its navigation
start, its first contentful paint, two animation frames after its body, and its load event
on the wall clock, converted here. Chromium's app mode is timed the same way from what its
page and the server see. Each moment is the median over the rounds, in ms from just before
the exec. Cold: a fresh profile; warm: the same profile again.

  tests/e2e/sandbox.sh python3 bench/startup_timeline.py BUILD_DIR RUNS [LEVER...]

A lever is NAME=VALUE, an environment variable given to the shell for a row of its own, side
by side with the plain shell in the same rounds.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
from compare import PAGE, PAGE_JOBS, chromium_command, profile_env, stop  # noqa: E402
from harness import AppServer, Session, wait_until  # noqa: E402

# The moments in the order a start passes them; those of one process only are left empty
# for the other.
MOMENTS = [
    ("ui main", "the shell's main()"),
    ("ui toolkit-ready", "the toolkit ready (display open, theme and settings read)"),
    ("ui shortcut-registered", "the focus shortcut taken"),
    ("ui notifications-started", "the notification service started"),
    ("ui context-made", "the web context made"),
    ("ui window-built", "the window and its web view built"),
    ("ui load-requested", "the first load asked of the engine"),
    ("ui load-started", "the engine started the load"),
    ("ui window-shown", "the window shown"),
    ("web extension-loaded", "the web process up and the extension loaded"),
    ("server request", "the first request on the wire"),
    ("server answered", "its answer sent"),
    ("page navigation-start", "the page's navigation start"),
    ("ui load-committed", "the document committed"),
    ("web document-scripts", "the document's scripts may run (the bridge installed)"),
    ("page first-contentful-paint", "the page's first contentful paint"),
    ("page painted", "two animation frames after the body (the post's arrival)"),
    ("page load", "the page's load event"),
    ("ui load-finished", "the engine's load finished"),
]


class Row:
    def __init__(self, name, command, env_extra, has_marks):
        self.name, self.command, self.env_extra, self.has_marks = name, command, env_extra, has_marks
        self.samples = {"cold": {}, "warm": {}}


def read_marks(path):
    """The first time of each mark in the file, in monotonic seconds."""
    first = {}
    if not path.exists():
        return first
    for line in path.read_text().splitlines():
        parts = line.split(" ", 3)
        if len(parts) != 4:
            continue
        key = f"{parts[2]} {parts[3]}"
        first.setdefault(key, int(parts[0]) / 1e6)
    return first


def page_moments(server, painted_before, loads_before, wall_offset):
    """The page's own moments, on the monotonic clock."""
    moments = {}
    arrival, body = server.posts["/painted"][painted_before]
    report = json.loads(body)
    origin = report["timeOrigin"] / 1000 - wall_offset
    moments["page navigation-start"] = origin
    for name, start in report.get("paint", []):
        if name == "first-contentful-paint":
            moments["page first-contentful-paint"] = origin + start / 1000
    moments["page painted"] = arrival
    loads = server.posts.get("/load-event", [])
    if len(loads) > loads_before:
        load = json.loads(loads[loads_before][1])
        moments["page load"] = load["timeOrigin"] / 1000 - wall_offset + load["load"] / 1000
    return moments


def one_start(session, server, row, profile, marks):
    painted_before = len(server.posts.get("/painted", []))
    loads_before = len(server.posts.get("/load-event", []))
    requests_before = len(server.request_times)
    env = profile_env(session, profile)
    env.update(row.env_extra)
    if row.has_marks:
        marks.unlink(missing_ok=True)
        env["DORVATAK_STARTUP_MARKS"] = str(marks)
    wall_offset = time.time() - time.monotonic()
    start = time.monotonic()
    process = subprocess.Popen(row.command(profile / "chromium"), env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    wait_until(lambda: len(server.posts.get("/painted", [])) > painted_before, 60, 0.005, what=f"{row.name} paint")
    wait_until(lambda: len(server.posts.get("/load-event", [])) > loads_before, 20, 0.01, what=f"{row.name} load")
    time.sleep(0.5)  # the engine's own end of the load
    moments = page_moments(server, painted_before, loads_before, wall_offset)
    for at, kind, path in server.request_times[requests_before:]:
        if path.split("?", 1)[0] == "/":
            moments.setdefault(f"server {kind}", at)
    if row.has_marks:
        moments.update({k: v for k, v in read_marks(marks).items() if k not in moments})
    stop(process)
    return {key: (at - start) * 1000 for key, at in moments.items()}


def main():
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    levers = [a.split("=", 1) for a in sys.argv[3:] if "=" in a]
    shell = [str(build / "dorvatak")]
    rows = [Row("DorvaTak", lambda profile: shell, {}, True)]
    for name, value in levers:
        rows.append(Row(f"DorvaTak, {name}={value}", lambda profile: shell, {name: value}, True))
    if not os.environ.get("DORVATAK_BENCH_NO_CHROMIUM") and \
            subprocess.run(["sh", "-c", "command -v chromium"], capture_output=True).returncode == 0:
        rows.append(Row("Chromium --app", chromium_command, {}, False))
    pages = {"/": PAGE.read_bytes(), "/page_jobs.js": PAGE_JOBS.read_bytes(), "/ping": b"pong"}
    with Session() as session:
        server = AppServer(pages=pages).start()
        marks = Path(tempfile.mkdtemp(prefix="marks-", dir=session.root)) / "marks"
        # Each round takes the rows in turn, so that the load of a shared machine falls on all.
        for _ in range(runs):
            for row in rows:
                profile = Path(tempfile.mkdtemp(prefix="profile-", dir=session.root))
                for kind in ("cold", "warm"):
                    for key, ms in one_start(session, server, row, profile, marks).items():
                        row.samples[kind].setdefault(key, []).append(ms)
        server.stop()

    def cell(row, kind, key):
        values = row.samples[kind].get(key)
        return f"{statistics.median(values):.0f}" if values else ""

    print(f"{runs} rounds; ms from just before the exec, median.")
    print()
    header = " | ".join(f"{row.name} cold | {row.name} warm" for row in rows)
    print(f"| Moment | {header} |")
    print("|---|" + "---|" * (2 * len(rows)))
    for key, what in MOMENTS:
        cells = " | ".join(f"{cell(row, 'cold', key)} | {cell(row, 'warm', key)}" for row in rows)
        print(f"| {what} | {cells} |")
    base = rows[0]
    for kind in ("cold", "warm"):
        first = base.samples[kind].get("server request")
        painted = base.samples[kind].get("page painted")
        if first and painted:
            print(f"\nDorvaTak {kind}: {statistics.median(first):.0f} ms of the shell's own before its first request, "
                  f"{statistics.median(painted) - statistics.median(first):.0f} ms from it to the painted frame.")
    for other in rows[1:]:
        for kind in ("cold", "warm"):
            mine, theirs = base.samples[kind].get("page painted"), other.samples[kind].get("page painted")
            if mine and theirs:
                print(f"DorvaTak / {other.name}, {kind} start to the painted frame: "
                      f"{statistics.median(mine) / statistics.median(theirs):.2f}.")


if __name__ == "__main__":
    main()
