#!/usr/bin/env python3
"""The largest track to a JavaScript string: the shell's bridge, the naive message reply,
and a raw fetch of the same bytes from the loopback HTTPS server, in one run.

  tests/e2e/sandbox.sh python3 bench/transport.py BUILD_DIR
"""
import json
import os
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import ORIGIN, TLS_DIR, AppServer, Session, terminate  # noqa: E402


def run(session, server, command):
    before = len(server.loaded)
    process = session.launch(env=session.env) if command is None else None
    if command is not None:
        import subprocess
        process = subprocess.Popen(command, env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    server.wait_loaded(before + 1, timeout=300)
    results = json.loads(server.loaded[before])
    process.terminate()
    process.wait(20)
    return results


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "bench")
    pages = {"/": (Path(__file__).parent / "transport_page.html").read_bytes(),
             "/klasik-7.mp3": (ROOT / "tracks" / "klasik-7.mp3").read_bytes()}
    with Session() as session:
        server = AppServer(pages=pages).start()
        shell = run(session, server, None)
        naive = run(session, server, [str(build / "bench" / "dorvatak_bench_naive_reply"), ORIGIN + "/",
                                      os.path.join(TLS_DIR, "cert.pem")])
    print("klasik-7.mp3 (6,405,308 characters) to a JavaScript string, ms per call (median of 15 rounds of 4 calls, min-max):")
    for name, r in (("DorvaTak bridge", shell.get("bridge")), ("naive message reply", naive.get("naive")),
                    ("raw fetch, shell", shell.get("fetch")), ("raw fetch, naive", naive.get("fetch"))):
        if r:
            print(f"  {name:22} {r['median']:8.1f}   {r['min']:.1f}-{r['max']:.1f}")
    if shell.get("bridge") and naive.get("naive"):
        print(f"  bridge vs naive: {naive['naive']['median'] / shell['bridge']['median']:.1f}x faster; "
              f"bridge vs raw fetch: {shell['bridge']['median'] / shell['fetch']['median']:.2f}x the fetch")
    if shell.get("small"):
        s = shell["small"]
        print(f"small call round trip (60 batches of 100 calls): median {s['median']:.3f} ms per call, "
              f"min {s['min']:.3f}, max {s['max']:.3f}")
    for r in (shell, naive):
        if "error" in r:
            print("error:", r["error"])


if __name__ == "__main__":
    main()
