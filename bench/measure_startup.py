#!/usr/bin/env python3
"""Cold start to first paint of the placeholder, and the memory of the shell's processes.

Runs inside tests/e2e/sandbox.sh like the end-to-end tests (it uses their harness):
  tests/e2e/sandbox.sh python3 bench/measure_startup.py RUNS
The remote origin is unreachable on purpose, so the first thing painted is the placeholder.
"""
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import Session, terminate, wait_until  # noqa: E402
from process_tree import descendants, memory_kib  # noqa: E402

NIGHT_BLUE = "0F1226"


def one_run(session):
    start = time.monotonic()
    shell = session.launch()
    window = session.find_window(timeout=30, )
    g = session.geometry(window)
    shot = session.root / "shot.png"

    def painted():
        session.x("import", "-window", window, str(shot))
        return session.pixel(shot, 20, 20) == NIGHT_BLUE
    wait_until(painted, 30, 0.02, what="the placeholder")
    elapsed = time.monotonic() - start
    time.sleep(3)  # let it settle
    pss = memory_kib(shell.pid, "Pss")
    rss = memory_kib(shell.pid, "Rss")
    processes = 1 + len(descendants(shell.pid))
    terminate(shell)
    return elapsed, pss, rss, processes


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    with Session() as session:
        results = [one_run(session) for _ in range(runs)]
    starts = [r[0] * 1000 for r in results]
    print(f"cold start to first paint of the placeholder: median {statistics.median(starts):.0f} ms "
          f"(min {min(starts):.0f}, max {max(starts):.0f}, {runs} runs; the first run has cold disk caches "
          f"only if the system's were dropped)")
    print(f"memory after settling: PSS {statistics.median(r[1] for r in results) / 1024:.1f} MiB, "
          f"RSS {statistics.median(r[2] for r in results) / 1024:.1f} MiB, over {results[0][3]} processes")


if __name__ == "__main__":
    main()
