#!/usr/bin/env python3
"""The user's first open of the day: DorvaTak started at login with --background (a panel
shows its status icon, so the window stays hidden), then opened by a launch, beside
Chromium's cold start of its app window. Both are timed from the launch to the first window
on the X server that shows the page's colour. Prints Markdown for docs/performance.md.

  tests/e2e/sandbox.sh python3 bench/login_open.py BUILD_DIR RUNS
"""
import shutil
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from compare import PAGE, chromium_command, first_x_frame, side_by_side_env, stop  # noqa: E402
from harness import AppServer, Session, wait_until  # noqa: E402

SETTLE_S = 3  # the login's own start is over before the user opens the window


def to_frame(session, command, env):
    """Seconds from starting `command` to the page's colour in a shown window; the process."""
    done = threading.Event()
    result = {}
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watcher = threading.Thread(target=lambda: result.setdefault("t", first_x_frame(session, start, done)))
    watcher.start()
    watcher.join(60)
    done.set()
    watcher.join()
    return result.get("t"), process


def opened_after_login(session, server, build):
    profile, env = side_by_side_env(session)
    requests = len(server.requests)
    shell = subprocess.Popen([str(build / "dorvatak"), "--background"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    wait_until(lambda: "/" in server.requests[requests:], 60, what="the background start's load")
    time.sleep(SETTLE_S)
    seconds, second = to_frame(session, [str(build / "dorvatak")], env)
    second.wait(20)
    stop(shell)
    return seconds


def chromium_cold(session):
    profile, env = side_by_side_env(session)
    seconds, process = to_frame(session, chromium_command(profile / "chromium"), env)
    stop(process)
    return seconds


def main():
    build, runs = Path(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 5
    with Session() as session:
        session.start_tray_watcher()
        server = AppServer(pages={"/": PAGE.read_bytes()}).start()
        rows = {"DorvaTak, started at login, then opened": [], "Chromium --app, cold start": []}
        for _ in range(runs):
            rows["DorvaTak, started at login, then opened"].append(opened_after_login(session, server, build))
            if shutil.which("chromium"):
                rows["Chromium --app, cold start"].append(chromium_cold(session))
        server.stop()
    print("| Shell | launch to the page shown (median ms) | min–max | against Chromium |")
    print("|---|---|---|---|")
    medians = {name: statistics.median(t) * 1000 for name, t in rows.items() if t and None not in t}
    chromium = medians.get("Chromium --app, cold start")
    for name, times in rows.items():
        if name not in medians:
            continue
        ratio = f"{medians[name] / chromium:.2f}" if chromium else "—"
        print(f"| {name} | {medians[name]:.0f} | {min(times) * 1000:.0f}–{max(times) * 1000:.0f} | {ratio} |")
    print(f"\n{runs} runs each, taken in turn.")


if __name__ == "__main__":
    main()
