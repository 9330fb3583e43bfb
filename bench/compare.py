#!/usr/bin/env python3
"""DorvaTak against the shells users pick instead, side by side in one run.

Runs inside tests/e2e/sandbox.sh (a private /tmp and loopback network) and uses the
end-to-end harness: Xvfb, openbox, a D-Bus session, and the loopback HTTPS server playing
the remote application with one fixed page (bench/bench_page.html). Measured for each
shell: cold and warm start to the first painted frame, memory (PSS over the whole process
tree), and the round trip of a small call. Prints Markdown for docs/performance.md.

  tests/e2e/sandbox.sh python3 bench/compare.py BUILD_DIR RUNS
"""
import base64
import hashlib
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import ORIGIN, TLS_DIR, AppServer, Session, wait_until  # noqa: E402
from process_tree import memory_kib  # noqa: E402

PAGE = ROOT / "bench" / "bench_page.html"
PAGE_JOBS = ROOT / "bench" / "page_jobs.js"
PAGE_BLUE = "3050A0"
MINIBROWSER = Path("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")


def pss_mib(pid):
    return memory_kib(pid, "Pss") / 1024


def spki_hash(cert_pem):
    der = subprocess.run(["openssl", "x509", "-pubkey", "-noout", "-in", cert_pem], capture_output=True,
                         check=True).stdout
    key = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=der, capture_output=True,
                         check=True).stdout
    return base64.b64encode(hashlib.sha256(key).digest()).decode()


def chromium_command(profile):
    """Chromium's app mode on the loopback origin, with a profile of its own and the test
    certificate trusted by its key."""
    spki = spki_hash(os.path.join(TLS_DIR, "cert.pem"))
    return [shutil.which("chromium"), f"--app={ORIGIN}/", f"--user-data-dir={profile}", "--no-sandbox",
            "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-quic",
            "--disable-features=Translate,MediaRouter", "--password-store=basic",
            f"--ignore-certificate-errors-spki-list={spki}", "--window-size=1280,840"]


def profile_env(session, profile):
    """The session's environment with a home and XDG directories of `profile`'s own."""
    env = dict(session.env)
    env["HOME"] = str(profile)
    for sub in ("config", "data", "cache"):
        (profile / sub).mkdir(parents=True, exist_ok=True)
        env[f"XDG_{sub.upper()}_HOME"] = str(profile / sub)
    return env


def side_by_side_env(session):
    """A fresh profile under the session's root, and its environment (profile_env) with a runtime
    directory of its own too, so that copies of one shell started side by side do not hand
    their launches over to each other; returns (profile, env)."""
    profile = Path(tempfile.mkdtemp(prefix="profile-", dir=session.root))
    env = profile_env(session, profile)
    runtime = profile / "runtime"
    runtime.mkdir(mode=0o700)
    env["XDG_RUNTIME_DIR"] = str(runtime)
    return profile, env


def stop(process):
    """Ends `process` as a desktop's logout would, and for good if it does not go."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(15)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def drop_caches():
    try:
        subprocess.run(["sync"], check=False)
        Path("/proc/sys/vm/drop_caches").write_text("3\n")
        return True
    except OSError:
        return False


class Shell:
    def __init__(self, name, command, has_bridge):
        self.name, self.command, self.has_bridge = name, command, has_bridge


def shells(build):
    found = [Shell("DorvaTak", lambda profile: [str(build / "dorvatak")], True)]
    if shutil.which("chromium"):
        found.append(Shell("Chromium --app", chromium_command, False))
    if MINIBROWSER.exists():
        found.append(Shell("WebKitGTK MiniBrowser",
                           lambda profile: [str(MINIBROWSER), "--ignore-tls-errors", ORIGIN + "/"], False))
    return found


def first_x_frame(session, start, stop):
    """When the page's colour first shows in a window on the X server (polled)."""
    shot = session.root / "frame.png"
    while not stop.is_set():
        out = session.x("xdotool", "search", "--onlyvisible", "--name", ".", check_status=False).stdout.split()
        for window in out:
            r = subprocess.run(["import", "-window", window, "-crop", "1x1+40+300", "+repage", "-depth", "8",
                                "-format", "%[hex:p{0,0}]", "info:"], capture_output=True, text=True, env=session.env)
            if r.stdout.strip()[:6].upper() == PAGE_BLUE:
                return time.monotonic() - start
        time.sleep(0.01)
    return None


def one_start(session, server, shell, profile, cold):
    if cold:
        drop_caches()
    painted_before = len(server.posts.get("/painted", []))
    env = profile_env(session, profile)
    stop = threading.Event()
    x_result = {}
    start = time.monotonic()
    process = subprocess.Popen(shell.command(profile / "chromium"), env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    watcher = threading.Thread(target=lambda: x_result.setdefault("t", first_x_frame(session, start, stop)))
    watcher.start()
    wait_until(lambda: len(server.posts.get("/painted", [])) > painted_before, 60, 0.005, what=f"{shell.name} paint")
    painted = server.posts["/painted"][painted_before][0] - start
    wait_until(lambda: "t" in x_result or not watcher.is_alive(), 10, 0.01, what="the X frame")
    stop.set()
    watcher.join()
    return process, painted, x_result.get("t")


def measure(session, server, shell, runs):
    result = {"name": shell.name}
    starts = {"cold": [], "warm": []}
    xframes = []
    for run in range(runs):
        profile = Path(tempfile.mkdtemp(prefix="profile-", dir=session.root))
        process, painted, xframe = one_start(session, server, shell, profile, cold=True)
        starts["cold"].append(painted)
        if xframe:
            xframes.append(xframe)
        if run == runs - 1:
            time.sleep(4)
            result["pss_idle"] = pss_mib(process.pid)
            server.evaluate("window.__held = 'x'.repeat(5 * 1024 * 1024) + Date.now(); return __held.length;")
            time.sleep(2)
            result["pss_5mb"] = pss_mib(process.pid)
            if shell.has_bridge:
                result["bridge_ms"] = server.evaluate("""
                    const batches = [];
                    for (let b = 0; b < 40; b++) {
                      const t0 = performance.now();
                      for (let i = 0; i < 100; i++) await window.dorvatak.invoke('event.listen', {event: 'x', handler: 1});
                      batches.push((performance.now() - t0) / 100);
                    }
                    batches.sort((a, b) => a - b); return batches[batches.length >> 1];""", timeout=120)
            result["fetch_ms"] = server.evaluate("""
                const batches = [];
                for (let b = 0; b < 20; b++) {
                  const t0 = performance.now();
                  for (let i = 0; i < 20; i++) await (await fetch('/ping', {cache: 'no-store'})).text();
                  batches.push((performance.now() - t0) / 20);
                }
                batches.sort((a, b) => a - b); return batches[batches.length >> 1];""", timeout=120)
        stop(process)
        # Warm: the same profile again, caches as the first start left them.
        process, painted, _ = one_start(session, server, shell, profile, cold=False)
        starts["warm"].append(painted)
        stop(process)
    result["cold_ms"] = statistics.median(starts["cold"]) * 1000
    result["warm_ms"] = statistics.median(starts["warm"]) * 1000
    result["cold_spread"] = (min(starts["cold"]) * 1000, max(starts["cold"]) * 1000)
    result["xframe_ms"] = statistics.median(xframes) * 1000 if xframes else None
    return result


def versions(build):
    out = {}
    for name, command in (("WebKitGTK", ["pkg-config", "--modversion", "webkit2gtk-4.1"]),
                          ("Chromium", ["chromium", "--version"])):
        try:
            out[name] = subprocess.run(command, capture_output=True, text=True, timeout=20).stdout.strip()
        except (OSError, subprocess.TimeoutExpired):
            pass
    return out


def main():
    build = Path(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    pages = {"/": PAGE.read_bytes(), "/page_jobs.js": PAGE_JOBS.read_bytes(), "/ping": b"pong"}
    results = []
    with Session() as session:
        server = AppServer(pages=pages).start()
        for shell in shells(build):
            results.append(measure(session, server, shell, runs))
    cpu = next((l.split(":", 1)[1].strip() for l in Path("/proc/cpuinfo").read_text().splitlines()
                if l.startswith("model name")), platform.processor())
    print(f"Machine: {os.cpu_count()} cores ({cpu}), {round(os.sysconf('SC_PAGE_SIZE') * os.sysconf('SC_PHYS_PAGES') / 2**30)} GiB; "
          f"Xvfb 1920x1080, openbox; {', '.join(f'{k} {v}' for k, v in versions(build).items())}. "
          f"{runs} runs each; cold = fresh profile" + (" and dropped page cache" if drop_caches() else
                                                       " (page cache could not be dropped here)") + ".")
    print()
    print("| Shell | cold start to first paint (ms) | first frame seen in X (ms) | warm start (ms) | PSS idle (MiB) "
          "| PSS with a 5 MB string (MiB) | small call (ms) | fetch() to loopback (ms) |")
    print("|---|---|---|---|---|---|---|---|")
    for r in results:
        bridge = f"{r['bridge_ms']:.3f}" if "bridge_ms" in r else "none (no bridge)"
        xframe = f"{r['xframe_ms']:.0f}" if r.get("xframe_ms") else "n/a"
        print(f"| {r['name']} | {r['cold_ms']:.0f} ({r['cold_spread'][0]:.0f}-{r['cold_spread'][1]:.0f}) | {xframe} | "
              f"{r['warm_ms']:.0f} | {r['pss_idle']:.1f} | {r['pss_5mb']:.1f} | {bridge} | {r['fetch_ms']:.2f} |")
    base = results[0]
    for other in results[1:]:
        print(f"\nDorvaTak / {other['name']}: cold start {base['cold_ms'] / other['cold_ms']:.2f}, "
              f"warm start {base['warm_ms'] / other['warm_ms']:.2f}, PSS idle {base['pss_idle'] / other['pss_idle']:.2f}, "
              f"PSS with 5 MB {base['pss_5mb'] / other['pss_5mb']:.2f}.")


if __name__ == "__main__":
    main()
