#!/usr/bin/env python3
"""A realistic application's load, cold and warm, beside Chromium's app mode in one run.

  tests/e2e/sandbox.sh python3 bench/real_app.py BUILD_DIR RUNS

The loopback HTTPS server plays the application of bench/real_app_assets.py with the cache
headers a production CDN sends (the document `no-cache` with an ETag, so it is revalidated;
the content-hashed assets `max-age` of a year, `immutable`; text gzip-compressed when asked)
and holds every response DORVATAK_BENCH_DELAY_MS (40) before it answers, for the network.
HTTP/1.1 (the server offers no HTTP/2), TLS handshakes on the connection's own thread.

Each round takes the shells in turn. For each: a fresh profile is started (cold: an empty
HTTP cache); DORVATAK_BENCH_LINGER (3) seconds after the application is ready the shell is
stopped (SIGTERM) and started again on the same profile (warm: the HTTP cache as the first
start left it). Timed from just before the exec to the arrival at the server of the page's
posts: /painted (two animation frames after the body starts, that is after the bundle ran)
and /ready (the bundle has mounted the view, at DOMContentLoaded). The server also notes
when the first connection and the document's request arrive, and what the warm start asked
of it. DORVATAK_BENCH_IDLE (5) seconds after the warm start is ready, PSS over the process
tree. Figures are medians over the rounds; under the table, the PSS of each round, and each
lever's medians against the spread (lowest-highest) of the rounds of the shell's own row.

The shell is also run with the engine's levers preloaded (bench/engine_levers.c), each as a
shell of its own in the same rounds; those rows start dorvatak-shell itself, since the front
program passes no preload on.
"""
import json
import os
import re
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "bench"))
from harness import ORIGIN, Session, serve_over_tls, wait_until  # noqa: E402
from process_tree import memory_kib  # noqa: E402
from compare import chromium_command, profile_env, stop  # noqa: E402
import npm_app_assets  # noqa: E402
from process_tree import descendants  # noqa: E402
from real_app_assets import CSS_BYTES, IMAGES, assets  # noqa: E402


class RealAppServer:
    def __init__(self, files, delay):
        self.files, self.delay = files, delay
        self.lock = threading.Lock()
        self.events = []  # (monotonic time, kind, detail)
        self.bodies = {}  # index in events -> a post's body

    def note(self, kind, detail="", body=b""):
        with self.lock:
            self.events.append((time.monotonic(), kind, detail))
            if body:
                self.bodies[len(self.events) - 1] = body

    def since(self, mark):
        with self.lock:
            return self.events[mark:]

    def mark(self):
        with self.lock:
            return len(self.events)

    def start(self):
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def handle(self):
                try:
                    self.connection.do_handshake()
                    super().handle()
                except (OSError, ssl.SSLError):
                    pass

            def do_GET(self):
                path = self.path.split("?", 1)[0]
                asset = server.files.get(path)
                time.sleep(server.delay)
                if asset is None:
                    server.note("get", f"404 {path}")
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.send_header("Cache-Control", "no-store")
                    self.end_headers()
                    return
                if self.headers.get("If-None-Match") == asset.etag:
                    server.note("get", f"304 {path}")
                    self.send_response(304)
                    self.send_header("ETag", asset.etag)
                    self.send_header("Cache-Control", asset.cache_control)
                    self.end_headers()
                    return
                server.note("get", f"200 {path}")
                body, encoded = asset.body, False
                if asset.gzipped and "gzip" in self.headers.get("Accept-Encoding", ""):
                    body, encoded = asset.gzipped, True
                self.send_response(200)
                self.send_header("Content-Type", asset.content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", asset.cache_control)
                self.send_header("ETag", asset.etag)
                self.send_header("Last-Modified", "Wed, 16 Dec 2026 09:00:00 GMT")
                self.send_header("Vary", "Accept-Encoding")
                self.send_header("Access-Control-Allow-Origin", "*")
                if encoded:
                    self.send_header("Content-Encoding", "gzip")
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                server.note("post", self.path.split("?", 1)[0], body)
                self.send_response(204)
                self.send_header("Content-Length", "0")
                self.send_header("Cache-Control", "no-store")
                self.end_headers()

        class Server(ThreadingHTTPServer):
            daemon_threads = True
            request_queue_size = 64

            def get_request(self):
                connection, address = self.socket.accept()
                server.note("connect")
                return connection, address

        port = int(ORIGIN.rsplit(":", 1)[1])
        self.httpd = Server(("127.0.0.1", port), Handler)
        # The handshake on the connection's thread, so that six connections open in parallel.
        serve_over_tls(self.httpd, handshake_on_connect=False)
        return self

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Shell:
    def __init__(self, name, command, env=None, note=""):
        self.name, self.command, self.env, self.note = name, command, env or {}, note


def shells(build):
    dorvatak = lambda profile: [str(build / "dorvatak")]  # noqa: E731
    found = [Shell("DorvaTak", dorvatak)]
    levers = build / "bench" / "dorvatak_bench_engine_levers.so"
    # The levers are preloaded into the shell itself: the front program would take the preload
    # (and WebKit with it) and, as the preload ends its own inheritance, exec the shell
    # without it. The front's share of a first start is one exec.
    shell_itself = lambda profile: [str(build / "dorvatak-shell")]  # noqa: E731
    if levers.exists():
        for model, note in (("document-browser", "the middle model: a smaller memory cache, the disk cache kept"),
                            ("document-viewer", "no memory cache and no HTTP disk cache")):
            found.append(Shell(f"DorvaTak, cache model {model}", shell_itself,
                               {"LD_PRELOAD": str(levers), "DORVATAK_BENCH_CACHE_MODEL": model}, note))
        host = ORIGIN.split("://", 1)[1].rsplit(":", 1)[0]
        found.append(Shell("DorvaTak, origin resolved as the engine starts", shell_itself,
                           {"LD_PRELOAD": str(levers), "DORVATAK_BENCH_PREFETCH_DNS": host},
                           "webkit_web_context_prefetch_dns of the origin's host as the web context is made, "
                           "before the window and the view"))
        found.append(Shell("DorvaTak, memory limit 200 MB", shell_itself,
                           {"LD_PRELOAD": str(levers), "DORVATAK_BENCH_MEMORY_LIMIT_MB": "200"},
                           "the memory-pressure settings' limit at 200 MB (thresholds at the engine's defaults), "
                           "for the web and network processes"))
    if shutil.which("chromium"):
        found.append(Shell("Chromium --app", chromium_command))
    return found


def one_load(session, server, shell, profile):
    """Starts `shell` on `profile`; returns (process, {figure: seconds}, requests)."""
    env = profile_env(session, profile)
    env.update(shell.env)
    mark = server.mark()
    wall_start = time.time()
    start = time.monotonic()
    process = subprocess.Popen(shell.command(profile / "chromium"), env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)

    def posted(path):
        return next((t for t, kind, detail in server.since(mark) if kind == "post" and detail == path), None)

    def post_body(path):
        index = next(mark + i for i, (_, kind, detail) in enumerate(server.since(mark))
                     if kind == "post" and detail == path)
        return json.loads(server.bodies[index])
    wait_until(lambda: posted("/painted") and posted("/ready"), 90, 0.005, what=f"{shell.name}: the application ready")
    events = server.since(mark)
    first = lambda kind, detail=None: next(t for t, k, d in events if k == kind and (detail is None or d.endswith(detail)))  # noqa: E731
    figures = {"connect": first("connect") - start, "document": first("get", " /") - start,
               "paint": posted("/painted") - start, "ready": posted("/ready") - start}
    ready = post_body("/ready")
    figures["bundle"] = (ready["ran"] - ready["started"]) / 1000
    # The page's clock is the wall clock's (performance.timeOrigin, in ms since the epoch).
    figures["script"] = (ready["timeOrigin"] + ready["started"]) / 1000 - wall_start
    requests = [d for _, k, d in events if k == "get" and not d.startswith("404")]
    return process, figures, requests


def process_kind(pid):
    """What a process of a shell's tree is, from its program and its type argument."""
    try:
        # Chromium rewrites its command line into one string: split on spaces as well.
        argv = Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").split()
    except OSError:
        return "gone"
    if not argv:
        return "gone"
    program = Path(argv[0].decode(errors="replace")).name
    for arg in argv[1:]:
        if arg.startswith(b"--type="):
            kind = arg[len(b"--type="):].decode(errors="replace")
            if kind == "utility":
                sub = next((a for a in argv if a.startswith(b"--utility-sub-type=")), b"")
                kind = sub.split(b"=", 1)[-1].decode(errors="replace").rsplit(".", 1)[-1] or kind
            return kind
    # The shell's UI process keeps the front program's name, which it was exec'd from.
    return {"WebKitWebProcess": "web", "WebKitNetworkProcess": "network", "dorvatak-shell": "UI", "dorvatak": "UI",
            "chromium": "browser"}.get(program, program)


def process_split(pid):
    """PSS in MiB by the kind of process, over the tree of `pid`."""
    split = {}
    for p in [pid] + descendants(pid):
        kind = process_kind(p)
        split[kind] = split.get(kind, 0) + memory_kib(p, "Pss", tree=False) / 1024
    return split


def measure_round(session, server, shell, linger, idle):
    profile = Path(tempfile.mkdtemp(prefix="profile-", dir=session.root))
    process, cold, _ = one_load(session, server, shell, profile)
    time.sleep(linger)  # the caches written as the shell would have them after a session
    stop(process)
    process, warm, requests = one_load(session, server, shell, profile)
    time.sleep(idle)
    pss = memory_kib(process.pid, "Pss") / 1024
    parts = process_split(process.pid)
    stop(process)
    shutil.rmtree(profile, ignore_errors=True)
    return {"cold": cold, "warm": warm, "pss": pss, "parts": parts,
            "warm_200": sum(r.startswith("200") for r in requests),
            "warm_304": sum(r.startswith("304") for r in requests)}


def main():
    build = Path(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    delay = float(os.environ.get("DORVATAK_BENCH_DELAY_MS", "40")) / 1000
    linger = float(os.environ.get("DORVATAK_BENCH_LINGER", "3"))
    idle = float(os.environ.get("DORVATAK_BENCH_IDLE", "5"))
    # DORVATAK_BENCH_APP names the package of the real third-party application to load
    # instead of the generated one (scripts/fetch-bench-app.sh).
    package = os.environ.get("DORVATAK_BENCH_APP")
    files = npm_app_assets.assets(package) if package else assets()
    total = sum(len(a.body) for a in files.values())
    measured = {}
    every = [s for s in shells(build) if re.search(os.environ.get("DORVATAK_BENCH_ONLY", ""), s.name)]
    with Session() as session:
        server = RealAppServer(files, delay).start()
        try:
            for _ in range(rounds):
                for shell in every:
                    measured.setdefault(shell.name, []).append(measure_round(session, server, shell, linger, idle))
        finally:
            server.stop()
    js = sum(len(a.body) for p, a in files.items() if p.endswith(".js"))
    if package:
        what = (f"the Monaco editor {npm_app_assets.VERSION} from npm (bench/npm_app_assets.py): {len(files)} files, "
                f"{total / 2**20:.1f} MiB ({js / 2**20:.1f} MiB of JavaScript); first paint: the editor made; "
                f"app ready: its TypeScript worker has checked the file")
    else:
        what = (f"the application (bench/real_app_assets.py): {len(files)} files, {total / 2**20:.1f} MiB "
                f"({js / 2**20:.1f} MiB of JavaScript, {CSS_BYTES // 1024} KiB of CSS, DejaVu Sans as the web font, "
                f"{IMAGES} images)")
    print(f"{rounds} rounds, the shells in turn in each, medians; {what}, every response held "
          f"{delay * 1000:.0f} ms by the server; HTTP/1.1 over TLS on loopback.")
    print()
    print("| Shell | cold: first paint (ms) | cold: app ready (ms) | warm: first paint (ms) | warm: app ready (ms) "
          "| the bundle starts, cold / warm (ms) | the bundle's run, cold / warm (ms) | first connection, cold / warm (ms) | warm start's requests (200 / 304) | PSS idle after the warm start (MiB) |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    rows = {}
    for shell in every:
        runs = measured[shell.name]

        def median(phase, figure):
            return statistics.median(r[phase][figure] for r in runs) * 1000
        row = {key: median(*key.split("_")) for key in ("cold_paint", "cold_ready", "warm_paint", "warm_ready",
                                                         "cold_connect", "warm_connect", "cold_bundle", "warm_bundle", "cold_script", "warm_script")}
        row["pss"] = statistics.median(r["pss"] for r in runs)
        row["pss_rounds"] = [r["pss"] for r in runs]
        row["rounds"] = {key: [r[key.split("_")[0]][key.split("_")[1]] * 1000 for r in runs]
                         for key in ("cold_paint", "warm_paint", "cold_ready", "warm_ready")}
        row["ok"] = statistics.median(r["warm_200"] for r in runs)
        row["revalidated"] = statistics.median(r["warm_304"] for r in runs)
        spread = lambda phase, figure: (f" ({min(r[phase][figure] for r in runs) * 1000:.0f}-"  # noqa: E731
                                        f"{max(r[phase][figure] for r in runs) * 1000:.0f})")
        rows[shell.name] = row
        print(f"| {shell.name} | {row['cold_paint']:.0f}{spread('cold', 'paint')} | {row['cold_ready']:.0f} "
              f"| {row['warm_paint']:.0f}{spread('warm', 'paint')} | {row['warm_ready']:.0f} "
              f"| {row['cold_script']:.0f} / {row['warm_script']:.0f} | {row['cold_bundle']:.0f} / {row['warm_bundle']:.0f} "
              f"| {row['cold_connect']:.0f} / {row['warm_connect']:.0f} | {row['ok']:g} / {row['revalidated']:g} "
              f"| {row['pss']:.1f} ({min(row['pss_rounds']):.0f}-{max(row['pss_rounds']):.0f}) |")
    notes = [f"{s.name}: {s.note}" for s in every if s.note]
    if notes:
        print()
        print("Levers preloaded into the same build (bench/engine_levers.c): " + "; ".join(notes) + ".")
    print()
    print("PSS idle after the warm start by process (MiB, medians): " + "; ".join(
        f"{name}: " + ", ".join(f"{kind} {statistics.median(r['parts'].get(kind, 0) for r in measured[name]):.1f}"
                                for kind in sorted({k for r in measured[name] for k in r["parts"]}))
        for name in rows) + ".")
    print()
    print("PSS idle of each round (MiB): " + "; ".join(
        f"{name} {', '.join(f'{v:.0f}' for v in row['pss_rounds'])}" for name, row in rows.items()) + ".")
    base = rows.get("DorvaTak")
    levers = [s.name for s in every if s.note]
    if base and levers:
        print()
        print("Each lever's median against the spread of the rounds of the row \"DorvaTak\" (lowest-highest):")
        print()
        labels = (("cold_paint", "cold first paint", "ms"), ("warm_paint", "warm first paint", "ms"),
                  ("cold_ready", "cold app ready", "ms"), ("warm_ready", "warm app ready", "ms"))
        for name in levers:
            row = rows[name]
            parts = []
            for key, label, unit in labels:
                low, high = min(base["rounds"][key]), max(base["rounds"][key])
                where = "below it" if row[key] < low else "above it" if row[key] > high else "within it"
                parts.append(f"{label} {row[key]:.0f} against {low:.0f}-{high:.0f} {unit}, {where}")
            low, high = min(base["pss_rounds"]), max(base["pss_rounds"])
            where = "below it" if row["pss"] < low else "above it" if row["pss"] > high else "within it"
            parts.append(f"PSS idle {row['pss']:.1f} against {low:.1f}-{high:.1f} MiB, {where}")
            print(f"- {name}: " + "; ".join(parts) + ".")
    chromium = rows.get("Chromium --app")
    if chromium:
        for name, row in rows.items():
            if name == "Chromium --app":
                continue
            print(f"\n{name} / Chromium --app: cold first paint {row['cold_paint'] / chromium['cold_paint']:.2f}, "
                  f"cold app ready {row['cold_ready'] / chromium['cold_ready']:.2f}, "
                  f"warm first paint {row['warm_paint'] / chromium['warm_paint']:.2f}, "
                  f"warm app ready {row['warm_ready'] / chromium['warm_ready']:.2f}, "
                  f"PSS idle {row['pss'] / chromium['pss']:.2f}.")


if __name__ == "__main__":
    main()
