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
  echo '## Where one start'"'"'s time goes'
  echo
  echo 'A timeline of the start-up of the small page of the first table, from every process'"'"'s own'
  echo 'clock: the shell'"'"'s processes mark their moments on the monotonic clock that all processes'
  echo 'share (DORVATAK_STARTUP_MARKS names the file; src/platform/posix/startup_marks.hpp), the'
  echo 'loopback server notes when the first request arrived and its answer left, and the page'
  echo 'reports its navigation start, first contentful paint, painted frame and load event (bench/'
  echo 'startup_timeline.py). Chromium'"'"'s app mode has the server'"'"'s and the page'"'"'s moments only.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/startup_timeline.py "$build" "${RUNS:-5}"
  echo
  echo 'Where the shell'"'"'s own time went before this timeline was written: a third of the UI process'"'"'s'
  echo 'time at start was the dynamic linker loading Mesa'"'"'s software GL and LLVM, which the engine'"'"'s'
  echo 'DMA-BUF renderer loads on a machine without a GPU render node to show frames the CPU paints'
  echo 'anyway; the web context was made 450 ms after the toolkit was ready on the loaded machine, and'
  echo 'about 45 ms now that such a machine gets the shared-memory path (platform/gtk/render_path.*).'
  echo 'Side by side in one run of the timeline (4 rounds, loaded, 2026-12-18), the painted frame came'
  echo 'at 0.93 of the time cold and 0.83 warm against the same build with the DMA-BUF renderer kept;'
  echo 'the tree'"'"'s PSS on the small page was 151 to 152 MiB against 154 to 156. With a render node'
  echo 'nothing changes.'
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
  echo 'connection, what the warm start asked of it (full answers / 304 revalidations), and the page'
  echo 'reports when its bundle started (performance.timeOrigin plus performance.now(), on the wall'
  echo 'clock) and how long the bundle took to run. PSS summed'
  echo "over the process tree ${DORVATAK_BENCH_IDLE:-5} s after the warm start was ready (DORVATAK_BENCH_IDLE). Each round takes the"
  echo 'shells in turn (cold then warm), so that the load of a shared machine falls on all of them.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/real_app.py "$build" "${RUNS:-5}"
  echo
  echo 'The levers, each against the row "DorvaTak" of the same run:'
  echo
  echo '- Starting the load before the window is mapped: already so; the shell asks for the page'
  echo '  before it shows the window (src/platform/gtk/gtk_backend.cpp), so there is nothing to move.'
  echo '- Resolving the origin at the very start: webkit_web_context_prefetch_dns of the origin'"'"'s host'
  echo '  as the web context is made, which also starts the engine'"'"'s network process then, before the'
  echo '  window and the view are built (row "origin resolved as the engine starts"). The engine'
  echo '  offers no preconnect of its own, and the toolkit must be up before a web context can be'
  echo '  made, so this is the earliest the shell can ask. On loopback, with the origin an address'
  echo '  and not a name, there is nothing to resolve; whatever it gains is the network process'"'"'s'
  echo '  earlier start.'
  echo '- The HTTP disk cache: the warm starts ask the server for nothing but the document'"'"'s'
  echo '  revalidation (the column of requests), so the cache already holds the whole application.'
  echo '  WebKitGTK 4.1 has no public setting of the disk cache'"'"'s size (the engine sizes it from the'
  echo '  cache model and the free disk space). The row "cache model document-viewer" is the shell'
  echo '  without a memory or disk cache: every warm start loads everything again, a cost the user'
  echo '  sees on a real network; reported, not kept.'
  echo '- The memory-cache model: the middle model, document-browser (a smaller memory cache, the disk'
  echo '  cache kept), against the engine'"'"'s default, web-browser, which the shell leaves as it is.'
  echo '- The engine'"'"'s bytecode cache: WebKitGTK'"'"'s public API has no setting of a bytecode cache for'
  echo '  a page'"'"'s scripts. The column of the bundle'"'"'s run shows what Chromium gains from its code'
  echo '  cache on the warm start, and that the engine compiles the bundle again on every start.'
  echo
  echo 'Memory of the idle window (the last column), and the levers of the engine'"'"'s public API:'
  echo
  echo '- The middle cache model: the row "cache model document-browser".'
  echo '- The memory-pressure settings (webkit_memory_pressure_settings, for the web processes and'
  echo '  the network process): a memory limit of 200 MB with the engine'"'"'s thresholds, so that the'
  echo '  engine releases its caches from about a third of it on; row "memory limit 200 MB".'
  echo '- The OpenGL stack of the UI process with compositing off (GDK_DEBUG=gl-disable, and'
  echo '  WEBKIT_DISABLE_DMABUF_RENDERER=1): measured in "In the background" below, as the notes there'
  echo '  say: no effect on memory beyond the spread between rounds; not measured again here.'
  echo '- The back-forward cache is off already (WebKitSettings enable-page-cache; the shell keeps one'
  echo '  document per view), hardware acceleration is off without a GPU, and the engine'"'"'s one process'
  echo '  model leaves nothing to choose. What else the API offers to cut memory takes a feature'
  echo '  away (spell checking, local storage, the media stack) and was not tried.'
  echo
  echo 'What was kept: none of the levers; the shell is as before. The rule: a lever is kept if its'
  echo 'median falls below the spread of the shell'"'"'s own rounds (the list under the table) on a figure,'
  echo 'above it on none, run after run, and it takes nothing away that the user sees. The figures'
  echo 'quoted below are from the whole run of 2026-12-17 on an idle machine (the idle run); the'
  echo 'earlier runs of that day, while the benchmark was built, had the machine loaded 7 to 25 deep'
  echo 'by other builds (two full runs of five rounds and runs of one to six rounds of some rows):'
  echo
  echo '- Resolving the origin as the engine starts: within the spread on every figure in the idle'
  echo '  run (cold first paint 1296 against 1044-1442 ms, warm 1191 against 937-1338 ms) and its first'
  echo '  connection no earlier (349 / 358 against 343 / 336 ms), which is what it acts on. In one loaded'
  echo '  run it was below the spread on the warm start (first paint 1430 against 1607-1969 ms), in the'
  echo '  others within it or above it (cold first paint 1910 against 1839 ms, 3413 against 3162 ms; warm'
  echo '  1977 against 1724 ms). Not kept: the quiet run shows no gain.'
  echo '- The middle cache model: within the spread on every time in the idle run; in the loaded runs'
  echo '  ahead in one (cold first paint 2608 against 3162 ms), behind in another (warm first paint 4990'
  echo '  against 2767 ms). No lasting gain to keep it for.'
  echo '- document-viewer: every warm start loads the whole application again (27 full answers in the'
  echo '  idle run, 34 to 44 in the loaded runs), and it held more memory, not less (276.4 against 260.9'
  echo '  MiB in the idle run). Not kept.'
  echo '- The memory limit of 200 MB: in the idle run every DorvaTak row, this one included, held 260 to'
  echo '  264 MiB idle in every round, so on this page it cuts nothing. In the loaded runs the idle PSS'
  echo '  of every row fell on one of two levels (about 250 to 270 and 160 to 220 MiB), following the'
  echo '  time of the round, not the lever. What it would cut it cuts by having the engine release'
  echo '  memory at every poll while a process is past a third of the limit (non-critical memory) or'
  echo '  half of it (critical memory), and the engine'"'"'s documentation warns that a low limit keeps a'
  echo '  process releasing memory and can greatly reduce its performance. Not kept.'
  echo
  echo '## A real third-party application'"'"'s load'
  echo
  echo 'The same measurement with an application nobody here wrote: the Monaco editor from its npm'
  echo 'package (fetched and checked against its pinned integrity by scripts/fetch-bench-app.sh),'
  echo 'its minified build through its own loader, a TypeScript file of 3,000 lines in the editor and'
  echo 'the TypeScript language service in a web worker (bench/npm_app_assets.py). First paint: two'
  echo 'animation frames after the editor is made; app ready: the worker has checked the whole file.'
  echo 'The bundle starts: the page'"'"'s first script; its run: from there to ready. Under the table, the'
  echo 'PSS of each kind of process of each shell.'
  echo
  DORVATAK_BENCH_APP=$(scripts/fetch-bench-app.sh "$root/build/bench-apps") DORVATAK_BENCH_ONLY='^(DorvaTak|Chromium --app)$' \
    "$sandbox" /usr/bin/python3 -u bench/real_app.py "$build" "${RUNS:-5}"
  echo
  echo '## Where a cold load spends its CPU, in each engine'
  echo
  echo 'Both applications above loaded cold in each shell under `perf record` on every CPU (999 Hz,'
  echo 'on the monotonic clock, so that the samples line up with the exec and the page'"'"'s ready post);'
  echo 'the samples of the shell'"'"'s process tree from the exec to ready, split by process, by thread of'
  echo 'the page'"'"'s process, and by what the code is: script compiled at run time (the machine code'
  echo 'both engines name in a perf map), the script engine'"'"'s library (its interpreter, parser,'
  echo 'compilers and collector, which cannot be told apart without the engine'"'"'s debugging symbols),'
  echo 'the page engine'"'"'s library, and the rest (bench/engine_profile.py). Chromium is one binary in'
  echo 'which its script and page engines cannot be told apart either. The load under perf is slower'
  echo 'than without it; what counts is where the CPU went.'
  echo
  echo '### The realistic application'
  echo
  "$sandbox" /usr/bin/python3 -u bench/engine_profile.py "$build" "${PROFILE_RUNS:-3}"
  echo
  echo '### The Monaco editor'
  echo
  DORVATAK_BENCH_APP=$(scripts/fetch-bench-app.sh "$root/build/bench-apps") \
    "$sandbox" /usr/bin/python3 -u bench/engine_profile.py "$build" "${PROFILE_RUNS:-3}"
  echo
  echo '## The first open of the day'
  echo
  echo 'DorvaTak started at login (`dorvatak --background`, with a panel that shows its status icon,'
  echo 'so the window stays hidden), then opened by a launch once its start has settled, beside'
  echo 'Chromium'"'"'s cold start of its app window, which is what opening the application costs a user'
  echo 'who has no shell running. Both timed from the launch to the window in front (viewable and the'
  echo 'window manager'"'"'s active window) and to the page drawn in it (the page'"'"'s colour at one point of'
  echo 'that window), read from the X server on a connection of the bench'"'"'s own as the events come,'
  echo 'one pixel every 2 ms (bench/login_open.py); fresh profiles; the runs taken in turn. Before'
  echo 'this way of reading, the screen was polled by spawning xdotool and ImageMagick for each look,'
  echo 'which put tens of milliseconds into every figure: 288 ms (0.24 of Chromium) in the whole run'
  echo 'of 2026-12-18 that measured 103 to 117 ms this way in the runs beside it.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/login_open.py "$build" "${RUNS:-5}"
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
  echo 'Where a relaunch spent its time: a profile of the full shell as the second copy (perf record,'
  echo 'one run on 2026-12-17) put about two thirds of its CPU in the dynamic loader, binding the'
  echo 'symbols of GTK, WebKit and the libraries under them, which Debian links with BIND_NOW; the'
  echo 'shell'"'"'s own work before the hand-over (its configuration, the message) was a small part. So'
  echo 'the program a launcher starts, `dorvatak`, is a front program that links neither (src/front:'
  echo 'the C++ runtime and the hand-over alone): it hands the launch to a running copy, and only'
  echo 'when none takes it becomes the full shell, `dorvatak-shell`, by exec. The row "without the'
  echo 'front program" starts the full shell as the second copy, as every launch was before; the row'
  echo '"hand-over alone" is a C program that sends the message and nothing else, the floor.'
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
  echo 'the median of the rounds and the PSS column gives their range. Two more DorvaTak rows are'
  echo 'measured the same way without hiding anything: the window left open (shown, not focused), and'
  echo 'the compact window (the page asks for 360 x 240 on top), which stays on screen by design.'
  echo 'The row "without the desktop'"'"'s watchers" is the hidden window of the same build with every'
  echo 'watcher of the desktop off (DORVATAK_BENCH_NO_DESKTOP_WATCHERS=1, read by the test and bench'
  echo 'builds only): the X server'"'"'s idle alarms, the screen savers (a stand-in of both runs in the'
  echo 'session) and logind on the system bus; the shell is told of each by the desktop, never polls.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/lifecycle.py background "$build"
  echo
  echo 'What decides these figures, and what was tried:'
  echo
  echo '- The page'"'"'s visibility. Closing hides the window (the view is unmapped, not destroyed), the'
  echo '  engine then reports the page hidden and stops drawing it and its animations; the row'
  echo '  "window left open" is the same shell without that, on the same page.'
  echo '- The engine'"'"'s timer throttling of a hidden page. On by default: the page'"'"'s 1 s clock fires'
  echo '  every 2 s while the window is hidden (a page that notes its ticks, hidden 120 s on 2026-12-17).'
  echo '  Its stronger form, the WebKitFeature HiddenPageDOMTimerThrottlingAutoIncreases (off in'
  echo '  WebKitGTK), was measured as a variant build in one background run of 2026-12-17: CPU 80'
  echo '  against 170 ms a minute (0.57 of Chromium'"'"'s 140), wake-ups 0.7 against 3.5 a second in the'
  echo '  UI process and 2.0 against 10.3 in the tree, PSS the same. Its cost: the gaps between the'
  echo '  clock'"'"'s ticks grow to 20 s within a minute of hiding (0.9, 1.0, 1.7, 4.2, 8.0, 16.0, 20.0 s...),'
  echo '  so a tray text, a badge or a reminder that the page drives from a timer while the window is'
  echo '  closed comes up to 20 s late. The status icon stays on screen while the window is hidden, so'
  echo '  the user sees that; not kept from the moment the window goes, but turned on once it has been'
  echo '  hidden five minutes (below).'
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
  echo '## A day in the background'
  echo
  echo 'The shells side by side for the first ten minutes after their windows went (DorvaTak'"'"'s closed'
  echo 'behind its status icon, Chromium'"'"'s app window minimized), each with a profile and a runtime'
  echo 'directory of its own, over the minute that ends 1, 6 and 10 minutes after hiding: CPU time'
  echo 'summed over the process tree, wake-ups a second (voluntary context switches of every thread) of'
  echo 'the UI process and of the tree, PSS of the tree at the minute'"'"'s end, and how far apart the'
  echo 'page'"'"'s 1 s clock fired in that minute (the page notes its ticks and tells them only at the end).'
  echo 'After the ten minutes, what must stay immediate is timed: a message the server sends down the'
  echo 'page'"'"'s long poll (as a WebSocket or a fetch answer brings one), and for DorvaTak dt-open-url from'
  echo 'a second launch with a deep link. The shell'"'"'s policy: for five minutes after its window goes'
  echo 'the engine'"'"'s usual throttling of a hidden page holds (a 1 s timer about every 2 s); then the'
  echo 'engine'"'"'s strong throttling (the WebKitFeature HiddenPageDOMTimerThrottlingAutoIncreases), which'
  echo 'stretches the page'"'"'s timers up to 20 s apart, as Chromium aligns a page hidden five minutes to'
  echo 'once a minute; the moment the window shows, the usual throttling is back. Only timers stretch:'
  echo 'the network'"'"'s messages, the shell'"'"'s events, notifications and the tray stay immediate. The row'
  echo '"usual throttling throughout" is the same build with that switch kept from the engine'
  echo '(bench/engine_levers.c). Under the table, where the last minute went: each process'"'"'s CPU and'
  echo 'wake-ups, and the threads of the UI process that woke, by name.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/background_day.py "$build"
  echo
  echo '## A day'"'"'s use, compressed'
  echo
  echo 'The realistic application of "A realistic application'"'"'s load" in both shells side by side,'
  echo 'hidden and shown again every 30 s (15 s each way: DorvaTak'"'"'s window closed to the background'
  echo 'and brought back by a second launch, Chromium'"'"'s minimized and activated) for'
  echo "${DORVATAK_BENCH_SOAK_MINUTES:-20} minutes (DORVATAK_BENCH_SOAK_MINUTES), while a WebSocket brings each page a message every 2 s"
  echo 'with an unread count. The page puts the count in its title and on the app badge where it has'
  echo 'the Badging API; in DorvaTak it also sets the tray title and raises a notification at every'
  echo 'fifth message, which a stand-in notification server on the session bus takes (Chromium'"'"'s page'
  echo 'has no permission to notify). PSS of the UI process and of the whole tree half a minute after'
  echo 'the start, every five minutes and at the end (bench/soak.py), and the UI process'"'"'s private'
  echo 'memory (Private_Clean and Private_Dirty), which does not move with how many processes share a'
  echo 'library'"'"'s pages, as PSS does. What the shell'"'"'s'
  echo 'own handles would leak shows in the private memory'"'"'s growth, above all over the second half,'
  echo 'once the caches a session fills are full.'
  echo
  "$sandbox" /usr/bin/python3 -u bench/soak.py "$build"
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
