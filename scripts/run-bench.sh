#!/usr/bin/env bash
# `make bench`: builds the benchmark build and measures, in one run, what docs/performance.md
# reports; writes the figures into that file. Not part of `make test`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
tls=$root/build/test/tls
origin=https://127.0.0.1:47443
cd "$root"
scripts/install-deps.sh build test bench
scripts/make-test-cert.sh "$tls" 127.0.0.1
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDORVATAK_BUILD_BENCH=ON \
  -DDORVATAK_APP_ORIGIN=$origin -DDORVATAK_TEST_CERT="$tls/cert.pem" >/dev/null
cmake --build "$build" -j"${JOBS:-2}"

export DORVATAK_SHELL=$build/dorvatak DORVATAK_TEST_ORIGIN=$origin DORVATAK_TEST_TLS_DIR=$tls
sandbox=tests/e2e/sandbox.sh
out=$(mktemp)
{
  echo '<!-- Written by `make bench` (scripts/run-bench.sh); edit the method text there. -->'
  echo '# Performance'
  echo
  echo 'Every figure below was measured in one run of `make bench` on the machine it names; the'
  echo 'shells are compared side by side in that run, so only the ratios carry over to another'
  echo 'machine. The loopback HTTPS server is the Python one of the end-to-end tests, which makes'
  echo 'its fetch() figures a floor for the page, not for the network.'
  echo
  echo '## Start-up and memory against the shells users pick instead'
  echo
  echo 'Start to first paint: from the process start to the frame in which the page reports (after'
  echo 'two animation frames) that it has painted; cross-checked by polling the window on the X server'
  echo 'for the page colour. Memory: PSS summed over the whole process tree (UI, web and network'
  echo 'processes), idle four seconds after the load, and after the page holds a 5 MB string.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/compare.py "$build" "${RUNS:-5}"
  echo
  echo '## A realistic application'"'"'s load'
  echo
  echo 'The loopback server plays a production single-page application (generated at bench time by'
  echo 'bench/real_app_assets.py from a fixed seed): a 2 MB JavaScript bundle in the document'"'"'s head,'
  echo 'so it runs before the first paint, 300 KB of CSS, a web font (DejaVu Sans, 740 KB) and 20'
  echo 'images, with the cache headers of a CDN (the document no-cache with an ETag, so each start'
  echo 'revalidates it; the content-hashed assets max-age of a year and immutable; text gzip-compressed),'
  echo "and each response held ${DORVATAK_BENCH_DELAY_MS:-40} ms by the server (DORVATAK_BENCH_DELAY_MS) for the network. Cold: a fresh"
  echo 'profile, so an empty HTTP cache (the system'"'"'s page cache is not dropped: the first table has'
  echo 'that). Warm: the same profile started again after the cold start was stopped'
  echo "${DORVATAK_BENCH_LINGER:-3} s after it was ready (DORVATAK_BENCH_LINGER). First paint: the page's post two animation frames after"
  echo 'its body starts; app ready: the bundle'"'"'s post once it has mounted its view; both timed from'
  echo 'just before the exec to the post'"'"'s arrival at the server. The server also notes its first'
  echo 'connection and what the warm start asked of it (full answers / 304 revalidations). PSS summed'
  echo "over the process tree ${DORVATAK_BENCH_IDLE:-5} s after the warm start was ready (DORVATAK_BENCH_IDLE). Each round takes the"
  echo 'shells in turn (cold then warm), so that the load of a shared machine falls on all of them.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/real_app.py "$build" "${RUNS:-5}"
  echo
  echo '## Relaunch to focus'
  echo
  echo 'A second launch while the window is in the background: DorvaTak'"'"'s window closed to the'
  echo 'background (a panel shows its status icon, so the window is hidden), Chromium'"'"'s app window'
  echo 'minimized (it has no background of its own; its second launch opens a new app window, which'
  echo 'is closed again after each run). Timed from just before the exec of the second copy to the'
  echo 'X event that completes "mapped and focused": the window manager'"'"'s _NET_ACTIVE_WINDOW on the'
  echo 'root names the window and the window is viewable. The events are read from the X server as'
  echo 'they arrive (python-xlib), not polled.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/lifecycle.py relaunch "$build" "${RUNS:-5}"
  echo
  echo 'Where a relaunch spends its time: a profile of the second copy (perf record, one run on'
  echo '2026-12-17) puts about two thirds of its CPU in the dynamic loader, binding the symbols of'
  echo 'GTK, WebKit and the libraries under them, which Debian links with BIND_NOW; the shell'"'"'s own'
  echo 'work before the hand-over (its configuration, the message) is a small part. The row "hand-over'
  echo 'alone" is what a small front process would cost that hands over before it loads any of them.'
  echo
  echo '## In the background'
  echo
  echo 'After the window is closed to the background (DorvaTak) or minimized (Chromium) and'
  echo "DORVATAK_BENCH_SETTLE seconds of settling (${DORVATAK_BENCH_SETTLE:-30}), over DORVATAK_BENCH_MEASURE seconds (${DORVATAK_BENCH_MEASURE:-60}):"
  echo 'CPU time (utime+stime of /proc/<pid>/stat) summed over the whole process tree; wake-ups per'
  echo 'second, counted as the voluntary context switches of every thread (/proc/<pid>/task/*/status),'
  echo 'of the UI process (and of its main thread alone) and of the whole tree; PSS of the tree at the'
  echo 'end. The page'"'"'s own report of document.visibilityState after the window went is shown too.'
  echo "DORVATAK_BENCH_ROUNDS (${DORVATAK_BENCH_ROUNDS:-1}) rounds take the shells in turn; with more than one, each figure is"
  echo 'the median of the rounds and the PSS column gives their range.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/lifecycle.py background "$build"
  echo
  echo 'What decides these figures, and what was tried:'
  echo
  echo '- The page'"'"'s visibility. Closing hides the window (the view is unmapped, not destroyed), the'
  echo '  engine then reports the page hidden and stops drawing it and its animations; the row'
  echo '  "window left open" is the same shell without that, on the same page.'
  echo '- Releasing the engine'"'"'s memory cache when the window hides (webkit_website_data_manager_clear'
  echo '  of WEBKIT_WEBSITE_DATA_MEMORY_CACHE): no change beyond the spread between rounds (two rounds'
  echo '  of 15 s + 30 s on 2026-12-17: PSS 241.5 against 237.5 MiB without it, CPU 210 against 240 ms'
  echo '  a minute). The memory cache holds what the document no longer uses, and the document keeps'
  echo '  what it shows; left out.'
  echo '- The shell'"'"'s own timers. None repeats: the timeouts of the shell are one-shot (the saved'
  echo '  window state'"'"'s throttle, a reload after a crashed web process, the offline page'"'"'s retry, the'
  echo '  release of a large reply'"'"'s buffer), so there is nothing to stop while hidden. The UI'
  echo '  process'"'"'s wake-ups while hidden are the engine'"'"'s: its IPC receive thread and the main loop it'
  echo '  wakes (about once a second each, for the page'"'"'s clock), a thread of the JavaScriptCore library in a timed wait (about'
  echo '  once a second) and the memory-pressure monitor (once in five seconds).'
  echo '- The OpenGL stack of the UI process (it starts Mesa'"'"'s llvmpipe threads even with the engine'"'"'s'
  echo '  hardware acceleration off): the same build started with GDK_DEBUG=gl-disable, and with'
  echo '  WEBKIT_DISABLE_DMABUF_RENDERER=1, as variants of one run (two rounds of 20 s + 20 s on'
  echo '  2026-12-17): hidden PSS 240.0 and 236.0 against 243.4 MiB, CPU and wake-ups within the'
  echo '  spread; neither kept.'
  echo '- The hidden tree'"'"'s PSS is not steady from run to run: 149.0 MiB in one run of 2026-12-17 and'
  echo '  236 to 245 MiB in five others the same day, same build and page; the engine'"'"'s own release'
  echo '  of a hidden page'"'"'s memory is the likely cause, not found for certain.'
  echo '- Not tried as levers of a hidden window: the memory-pressure settings of the web context and'
  echo '  the network session are thresholds that act in the foreground as well; the document-viewer'
  echo '  cache model would also take away the HTTP disk cache, a cost the user sees on every load.'
  echo
  echo '## The embedded placeholder'
  echo
  "$sandbox" /usr/bin/python3 -u bench/measure_startup.py "${RUNS:-5}" | sed 's/^/- /'
  echo
  echo '## The largest reply'
  echo
  echo '```'
  "$sandbox" /usr/bin/python3 -u bench/transport.py "$build"
  echo '```'
  echo
  echo '## The shell'"'"'s own work per call'
  echo
  echo 'Google Benchmark, admission check plus dispatch up to the reply, for a remote page address:'
  echo
  echo '```'
  "$build/bench/dorvatak_bench_dispatch" --benchmark_min_time=0.5 2>/dev/null | sed -n '/^Benchmark/,$p'
  echo '```'
  echo
  echo 'Base64 of the largest track against memcpy of the same bytes:'
  echo
  echo '```'
  "$build/bench/dorvatak_bench_base64" --benchmark_min_time=0.5 2>/dev/null | sed -n '/^Benchmark/,$p'
  echo '```'
} > "$out"
mv "$out" docs/performance.md
echo "wrote docs/performance.md"
