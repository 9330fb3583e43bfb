#!/usr/bin/env python3
"""A day's use, compressed: the realistic application (bench/real_app_assets.py) hidden and shown
every 30 s for DORVATAK_BENCH_SOAK_MINUTES (20) while a WebSocket brings it a message every
2 s, side by side with Chromium's app mode. What the shell's own handles leak shows in the UI
process's memory at the end against the start.

  tests/e2e/sandbox.sh python3 bench/soak.py BUILD_DIR

Each message carries an unread count: the page shows it in its title, sets it as the app badge
where the page has the Badging API, and in DorvaTak sets the tray title and, every fifth
message, raises a notification through the bridge (a stand-in notification server on the
session bus takes them; Chromium's page has no permission to notify and raises none). The
window is hidden and shown again in turn: DorvaTak's closed to the background and brought
back by a second launch, Chromium's minimized and activated. PSS of the UI process and of the
whole tree after the first half minute and at the end, and every five minutes in between;
and the UI process's private memory, which the sharing of pages does not move, over the whole
soak and over its second half alone.
"""
import asyncio
import json
import os
import shutil
import ssl
import subprocess
import sys
import threading
import time
from pathlib import Path

import websockets

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
from harness import ORIGIN, TLS_DIR, AppServer, Session, wait_until  # noqa: E402
from compare import PAGE_JOBS, chromium_command, side_by_side_env, stop  # noqa: E402
from lifecycle import XWatch  # noqa: E402
from process_tree import memory_kib  # noqa: E402
from real_app_assets import assets  # noqa: E402

SOCKET_PORT = int(ORIGIN.rsplit(":", 1)[1]) + 3
SOAK_SCRIPT = """
<script>
const instance = Math.random().toString(36).slice(2);
requestAnimationFrame(() => requestAnimationFrame(() => {
  fetch('/soak-painted', {method: 'POST', body: JSON.stringify({instance})});
}));
let received = 0;
function connect() {
  const socket = new WebSocket('wss://127.0.0.1:%d/');
  socket.onmessage = event => {
    const {unread} = JSON.parse(event.data);
    received++;
    if (received %% 10 === 0) {
      fetch('/soak-received', {method: 'POST', body: JSON.stringify({instance, received})});
    }
    document.title = `(${unread}) Realistic application`;
    if (navigator.setAppBadge) navigator.setAppBadge(unread).catch(() => {});
    if (window.dorvatak) {
      window.dorvatak.invoke('set_tray_title', {text: `${unread} okunmamış`}).catch(() => {});
      if (unread %% 5 === 0) {
        window.dorvatak.invoke('notification.notify', {title: 'Yeni ileti', body: `${unread} okunmamış ileti`})
          .catch(() => {});
      }
    }
  };
  socket.onclose = () => setTimeout(connect, 1000);
}
connect();
</script>
</body>""" % SOCKET_PORT


class Shell:
    def __init__(self, name, command, chromium=False):
        self.name, self.command, self.chromium = name, command, chromium
        self.process = self.env = self.window = self.instance = None
        self.received = 0
        # (minutes, PSS of the UI process, PSS of the tree, the UI process's private memory) in MiB
        self.samples = []


def pages():
    served = {path: asset.body for path, asset in assets().items()}
    served["/"] = served["/"].replace(b"</body>", SOAK_SCRIPT.encode(), 1)
    served["/page_jobs.js"] = PAGE_JOBS.read_bytes()
    return served


def serve_socket(stop_event, sent):
    """Sends every connected page a message with the next unread count every 2 s; `sent`
    keeps the last count sent."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(TLS_DIR, "cert.pem"), os.path.join(TLS_DIR, "key.pem"))
    peers = set()

    async def handler(socket, *_):
        peers.add(socket)
        try:
            await socket.wait_closed()
        finally:
            peers.discard(socket)

    async def run():
        async with websockets.serve(handler, "127.0.0.1", SOCKET_PORT, ssl=context):
            unread = 0
            while not stop_event.is_set():
                await asyncio.sleep(2)
                unread += 1
                sent["unread"] = unread
                for peer in list(peers):
                    try:
                        await peer.send(json.dumps({"unread": unread}))
                    except websockets.ConnectionClosed:
                        pass

    asyncio.run(run())


def sample(shell, began):
    """PSS, and the UI process's private memory: PSS moves with how many processes share a
    library's pages, private memory does not."""
    pid = shell.process.pid
    private = memory_kib(pid, "Private_Clean", tree=False) + memory_kib(pid, "Private_Dirty", tree=False)
    shell.samples.append(((time.monotonic() - began) / 60, memory_kib(pid, "Pss", tree=False) / 1024,
                          memory_kib(pid, "Pss") / 1024, private / 1024))


def start(session, server, shell):
    profile, env = side_by_side_env(session)
    shell.env = env
    command = chromium_command(profile / "chromium") if shell.chromium else shell.command
    before = len(server.posts.get("/soak-painted", []))
    shell.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: len(server.posts.get("/soak-painted", [])) > before, 60, 0.05, what=f"{shell.name} paint")
    shell.instance = json.loads(server.posts["/soak-painted"][before][1])["instance"]
    watch = XWatch(session.display)
    try:
        shell.window = wait_until(lambda: watch.active() or None, 20, 0.05, what=f"{shell.name}'s window focused")
    finally:
        watch.close()


def received_by(server, instance):
    """The last count of messages that the page of `instance` told the server it received."""
    counts = [json.loads(body)["received"] for _, body in server.posts.get("/soak-received", [])
              if json.loads(body)["instance"] == instance]
    return max(counts, default=0)


def hide(session, shell):
    if shell.chromium:
        session.x("xdotool", "windowminimize", str(shell.window))
    else:
        session.x("wmctrl", "-i", "-c", f"{shell.window:#x}")


def show(session, build, shell):
    if shell.chromium:
        session.x("xdotool", "windowactivate", str(shell.window), check_status=False)
    else:
        subprocess.run([str(build / "dorvatak")], env=shell.env, check=False, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    build = Path(sys.argv[1])
    minutes = float(os.environ.get("DORVATAK_BENCH_SOAK_MINUTES", "20"))
    running = [Shell("DorvaTak", [str(build / "dorvatak")])]
    if shutil.which("chromium"):
        running.append(Shell("Chromium --app", None, chromium=True))
    stop_socket = threading.Event()
    sent = {"unread": 0}
    socket_thread = threading.Thread(target=serve_socket, args=(stop_socket, sent), daemon=True)
    socket_thread.start()
    with Session() as session:
        session.start_tray_watcher()
        _, notification_log = session.start_notification_server()
        server = AppServer(pages=pages()).start()
        for shell in running:
            start(session, server, shell)
        time.sleep(30)
        began = time.monotonic()
        for shell in running:
            sample(shell, began)
        cycles = 0
        next_sample = 5
        while time.monotonic() - began < minutes * 60:
            for shell in running:
                hide(session, shell)
            time.sleep(15)
            for shell in running:
                show(session, build, shell)
            time.sleep(15)
            cycles += 1
            if (time.monotonic() - began) / 60 >= next_sample:
                for shell in running:
                    sample(shell, began)
                next_sample += 5
        for shell in running:
            sample(shell, began)
        alive = {s.name: s.process.poll() is None for s in running}
        for shell in running:
            shell.received = received_by(server, shell.instance)
        for shell in running:
            stop(shell.process)
        notifications = sum(1 for line in notification_log.read_text().splitlines() if line.strip())
    stop_socket.set()

    print(f"{minutes:g} minutes, {cycles} times hidden and shown (15 s each way), a WebSocket message every 2 s; "
          "the realistic application of bench/real_app_assets.py.")
    print(f"Messages sent: {sent['unread']} (from the first start on); each page's count of those it received, "
          "told every tenth: " + ", ".join(f"{s.name} {s.received}" for s in running)
          + f"; notifications that reached the stand-in notification server: {notifications}.")
    print()
    print("| Shell | UI process PSS, start / end (MiB) | growth (MiB) | UI process private memory, start / "
          "end (MiB) | its growth, whole soak / second half (MiB) | tree PSS, start / end (MiB) | growth (MiB) "
          "| UI process PSS every five minutes (MiB) |")
    print("|---|---|---|---|---|---|---|---|")
    for shell in running:
        first, last = shell.samples[0], shell.samples[-1]
        # The sample nearest the soak's middle, for what the second half added on its own.
        middle = min(shell.samples, key=lambda s: abs(s[0] - last[0] / 2))
        trend = ", ".join(f"{ui:.1f}" for _, ui, _, _ in shell.samples)
        note = "" if alive[shell.name] else " (the shell had ended)"
        print(f"| {shell.name}{note} | {first[1]:.1f} / {last[1]:.1f} | {last[1] - first[1]:+.1f} "
              f"| {first[3]:.1f} / {last[3]:.1f} | {last[3] - first[3]:+.1f} / {last[3] - middle[3]:+.1f} "
              f"| {first[2]:.1f} / {last[2]:.1f} | {last[2] - first[2]:+.1f} | {trend} |")


if __name__ == "__main__":
    main()
