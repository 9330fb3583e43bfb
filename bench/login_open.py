#!/usr/bin/env python3
"""The user's first open of the day: DorvaTak started at login with --background (a panel
shows its status icon, so the window stays hidden), then opened by a launch, beside
Chromium's cold start of its app window. Both are timed from the launch to the moment a
window on the X server is viewable, is the window manager's active window and shows the
page's colour: the application in front of the user, focused, its page drawn. The X server is
read from a connection of this program's own (python-xlib): the active window and the window
list as their events come, one pixel of each viewable window every two milliseconds. Prints
Markdown for docs/performance.md.

  tests/e2e/sandbox.sh python3 bench/login_open.py BUILD_DIR RUNS
"""
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from Xlib import X  # noqa: E402
from compare import PAGE, PAGE_BLUE, chromium_command, side_by_side_env, stop  # noqa: E402
from harness import AppServer, Session, wait_until  # noqa: E402
from lifecycle import XWatch  # noqa: E402

SETTLE_S = 3  # the login's own start is over before the user opens the window


# Where the page's colour is read: inside the page, clear of any frame or title bar.
PROBE_X, PROBE_Y = 40, 300
POLL_S = 0.002


def shows_page(watch, window_id):
    """Whether the window's pixel at the probe point is the page's colour (BGRX in a ZPixmap)."""
    try:
        window = watch.display.create_resource_object("window", window_id)
        pixel = window.get_image(PROBE_X, PROBE_Y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
    except Exception:  # not viewable, smaller than the probe point, or gone meanwhile
        return False
    return len(pixel) >= 3 and f"{pixel[2]:02X}{pixel[1]:02X}{pixel[0]:02X}" == PAGE_BLUE


def to_frame(session, command, env, timeout=60):
    """Seconds from starting `command` to its window in front and focused, and to that window
    showing the page's colour (None for what never came); the process."""
    watch = XWatch(session.display)
    focused = None
    try:
        start = time.monotonic()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while time.monotonic() - start < timeout:
            watch.drain()
            active = watch.active()
            if active and active in watch.clients() and watch.viewable(active):
                focused = focused or time.monotonic() - start
                if shows_page(watch, active):
                    return (focused, time.monotonic() - start), process
            time.sleep(POLL_S)
        return (focused, None), process
    finally:
        watch.close()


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
    print("| Shell | launch to the window in front and focused (median ms) | launch to the page drawn in it "
          "(median ms) | min–max | against Chromium |")
    print("|---|---|---|---|---|")
    drawn = {name: [t[1] for t in times] for name, times in rows.items()}
    medians = {name: statistics.median(t) * 1000 for name, t in drawn.items() if t and None not in t}
    chromium = medians.get("Chromium --app, cold start")
    for name, times in rows.items():
        if name not in medians:
            continue
        focused = [t[0] for t in times if t[0] is not None]
        focus_text = f"{statistics.median(focused) * 1000:.0f}" if focused else "n/a"
        ratio = f"{medians[name] / chromium:.2f}" if chromium else "—"
        print(f"| {name} | {focus_text} | {medians[name]:.0f} | {min(drawn[name]) * 1000:.0f}–"
              f"{max(drawn[name]) * 1000:.0f} | {ratio} |")
    print(f"\n{runs} runs each, taken in turn.")


if __name__ == "__main__":
    main()
