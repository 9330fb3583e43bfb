#!/usr/bin/env python3
"""Where a cold load of an application spends its CPU, in each engine, from the same sampling.

  tests/e2e/sandbox.sh python3 bench/engine_profile.py BUILD_DIR RUNS

The application is the one of bench/real_app.py (DORVATAK_BENCH_APP names the real third-party
one, as there). Each round starts every shell cold on a fresh profile while `perf record`
samples every CPU of the machine at 999 Hz (CLOCK_MONOTONIC, so that the samples line up with
the start and the page's ready post); the samples of the shell's process tree from the exec to
ready (the processes alive at ready: a helper that ended before it is not counted) are
split three ways:

- by process: the kinds of bench/real_app.py (UI, web, network for DorvaTak; browser,
  renderer, gpu-process, NetworkService, ... for Chromium);
- by thread within the page's process: its main thread, the web workers, the script
  engine's compiler and garbage-collector threads, and the rest;
- by what the code is, over the whole tree and for the page's main thread alone: script
  compiled to machine code at run time, the script engine's library, the page engine's
  library, graphics and text, TLS and the network, the dynamic loader, the C library, the
  kernel. Chromium is one binary in which the
  script engine and the page engine cannot be told apart without its symbols, which Debian
  does not ship; so its row has the two in one.

Neither engine's library carries the symbols of its internals, so this is as fine as the
split can go without the engines' debugging symbols: compilation and execution of script in
the script engine's library are one figure; time in machine code made at run time (which both
engines name in a perf map, /tmp/perf-PID.map) is script executing.
"""
import os
import re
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
from harness import Session  # noqa: E402
from compare import stop  # noqa: E402
from process_tree import descendants  # noqa: E402
import npm_app_assets  # noqa: E402
from real_app import RealAppServer, assets, one_load, process_kind, shells  # noqa: E402

SAMPLE_HZ = 999

# What a sample's code is, from the file it lies in; the first pattern that matches wins.
CODE_KINDS = [
    ("script compiled at run time",
     re.compile(r"^(\[unknown\]|//anon|\[anon.*\]|\[heap\]|memfd:.*|/memfd:.*|/tmp/perf-\d+\.map)$")),
    ("the script engine (interpreter, parser, compilers, collector)", re.compile(r"libjavascriptcoregtk")),
    ("the page engine (DOM, style, layout, painting)", re.compile(r"libwebkit2gtk|libWPE")),
    ("the engine: script and page in one binary", re.compile(r"/chromium$|^chromium$")),
    ("graphics and text", re.compile(r"libcairo|libpixman|libfreetype|libharfbuzz|libfontconfig|libpango|libskia"
                                     r"|libEGL|libGL|swrast|libLLVM|libgallium|libepoxy|libpng|libjpeg|libwebp|libavif"
                                     r"|libgdk|libgtk|libX|libxcb|libexpat")),
    ("TLS and the network", re.compile(r"libgnutls|libnettle|libhogweed|libgmp|libtasn1|libsoup|libgio|libgiognutls"
                                       r"|libnghttp|libpsl|libidn|libbrotli|libz\.|libssl|libcrypto|libp11")),
    ("the dynamic loader", re.compile(r"ld-linux")),
    ("the C and C++ libraries (allocation, copies)", re.compile(r"libc\.so|libstdc\+\+|libm\.so|libgcc")),
    ("the kernel", re.compile(r"kernel\.kallsyms|\[kernel")),
]
OTHER_CODE = "other libraries"

# A thread of the page's process, from its name (Linux keeps 15 characters of it).
THREAD_KINDS = [
    # WebKit's "WebCore: Worker", Chromium's "DedicatedWorker thread".
    ("web workers", re.compile(r"WebCore: Worker|DedicatedWorker|WebWorker")),
    # JavaScriptCore's "JITWorker"; Chromium runs V8's background compiles on its thread
    # pool's "ThreadPoolForegroundWorker", with some of the renderer's other tasks.
    ("script compiler threads (Chromium: its thread pool)", re.compile(r"JIT|DFG|FTL|Worklist|ThreadPoolForeg")),
    # JavaScriptCore's "HeapHelper" and "JSC Heap Collector Thread" (its name cut to 15).
    ("garbage collector threads", re.compile(r"HeapHelper|ollector Thread|GC|Sweeper|Marker")),
    ("compositor and painting threads", re.compile(r"Compositor|Paint|Raster|Skia|Canvas|Image")),
]
OTHER_THREADS = "other threads"
MAIN_THREAD = "the main thread"
PAGE_PROCESS = {"web", "renderer"}


def code_kind(dso):
    for kind, pattern in CODE_KINDS:
        if pattern.search(dso):
            return kind
    return OTHER_CODE


def thread_kind(pid, tid, name):
    if pid == tid:
        return MAIN_THREAD
    for kind, pattern in THREAD_KINDS:
        if pattern.search(name):
            return kind
    return OTHER_THREADS


SAMPLE = re.compile(r"^\s*(?P<comm>.+?)\s+(?P<pid>\d+)/(?P<tid>\d+)\s+(?P<time>\d+\.\d+):\s+\S+:\s+\S+\s+(?P<sym>.*?)"
                    r"\s+\((?P<dso>[^()]*)\)\s*$")


def samples(perf_data):
    """(monotonic seconds, pid, tid, thread name, file) of each sample."""
    out = subprocess.run(["perf", "script", "-i", str(perf_data), "-F", "comm,pid,tid,time,event,ip,sym,dso"],
                         capture_output=True, text=True, errors="replace").stdout
    for line in out.splitlines():
        m = SAMPLE.match(line)
        if m:
            yield float(m["time"]), int(m["pid"]), int(m["tid"]), m["comm"], m["dso"]


def profile_load(session, server, shell, workdir):
    """One cold load of `shell` under perf; returns {split: {kind: ms}} and the load's figures."""
    profile = Path(tempfile.mkdtemp(prefix="profile-", dir=session.root))
    perf_data = workdir / "load.perf"
    perf = subprocess.Popen(["perf", "record", "-q", "-a", "-k", "CLOCK_MONOTONIC", "-F", str(SAMPLE_HZ),
                             "-e", "cpu-clock", "-o", str(perf_data)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)  # perf's own start, before the exec
    start = time.monotonic()
    process, figures, _ = one_load(session, server, shell, profile)
    ready = start + figures["ready"]
    tree = {process.pid: process_kind(process.pid)}
    tree.update({pid: process_kind(pid) for pid in descendants(process.pid)})
    perf.send_signal(2)
    perf.wait(60)
    stop(process)
    shutil.rmtree(profile, ignore_errors=True)
    split = {"process": {}, "thread": {}, "code": {}, "main": {}}
    per_sample = 1000 / SAMPLE_HZ
    for at, pid, tid, name, dso in samples(perf_data):
        if pid not in tree or not (start <= at <= ready):
            continue
        kind = tree[pid]
        split["process"][kind] = split["process"].get(kind, 0) + per_sample
        code = code_kind(dso)
        split["code"][code] = split["code"].get(code, 0) + per_sample
        if kind in PAGE_PROCESS:
            thread = thread_kind(pid, tid, name)
            split["thread"][thread] = split["thread"].get(thread, 0) + per_sample
            if thread == MAIN_THREAD:
                split["main"][code] = split["main"].get(code, 0) + per_sample
    perf_data.unlink(missing_ok=True)
    return split, figures


def main():
    build = Path(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    if not shutil.which("perf"):
        print("No perf on this machine (package linux-perf): no profile.")
        return
    delay = float(os.environ.get("DORVATAK_BENCH_DELAY_MS", "40")) / 1000
    package = os.environ.get("DORVATAK_BENCH_APP")
    files = npm_app_assets.assets(package) if package else assets()
    every = [s for s in shells(build) if s.name in ("DorvaTak", "Chromium --app")]
    measured = {s.name: [] for s in every}
    with Session() as session, tempfile.TemporaryDirectory(dir="/var/tmp") as workdir:
        server = RealAppServer(files, delay).start()
        try:
            for _ in range(rounds):
                for shell in every:
                    measured[shell.name].append(profile_load(session, server, shell, Path(workdir)))
        finally:
            server.stop()

    def median_of(name, part, key):
        return statistics.median(split[part].get(key, 0) for split, _ in measured[name])

    names = [s.name for s in every]
    ready = {n: statistics.median(f["ready"] * 1000 for _, f in measured[n]) for n in names}
    what = f"the Monaco editor {npm_app_assets.VERSION} from npm" if package else "the realistic application"
    print(f"{rounds} cold loads of {what} for each shell under perf ({SAMPLE_HZ} Hz on every CPU); CPU ms of the "
          "process tree from the exec to the application ready, medians. Ready, under perf: "
          + ", ".join(f"{n} {ready[n]:.0f} ms" for n in names) + ".")
    for part, title in (("process", "By process"), ("thread", "By thread of the page's process"),
                        ("code", "By what the code is, over the tree"),
                        ("main", "The page's main thread, by what the code is")):
        keys = sorted({k for n in names for split, _ in measured[n] for k in split[part]},
                      key=lambda k: -max(median_of(n, part, k) for n in names))
        print()
        print(f"| {title} | " + " | ".join(f"{n} (ms)" for n in names) + " |")
        print("|---|" + "---|" * len(names))
        for key in keys:
            print(f"| {key} | " + " | ".join(f"{median_of(n, part, key):.0f}" for n in names) + " |")
        print("| all | " + " | ".join(
            f"{statistics.median(sum(split[part].values()) for split, _ in measured[n]):.0f}" for n in names) + " |")


if __name__ == "__main__":
    main()
