#!/usr/bin/env python3
"""Load: a burst of page calls, a burst of second launches, and a page that listens to and
emits events without pause. The figures are printed for docs/reliability.md; the checks are
on outcomes (every call answered, in order; every launch handed over; memory that settles),
never on how fast."""
import os
import threading
import time

from harness import Session, check, main, start_with_app as started, terminate, wait_until

MIB = 1024 * 1024


def rss(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


class Sampler:
    """The peak resident size of a process while a block runs."""

    def __init__(self, pid):
        self.pid, self.peak, self.running = pid, 0, True
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        while self.running:
            self.peak = max(self.peak, rss(self.pid))
            time.sleep(0.02)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.running = False
        self.thread.join()
        self.peak = max(self.peak, rss(self.pid))
        return False


def settled(pid, seconds=3.0):
    """The resident size once the process has been idle for a while."""
    time.sleep(seconds)
    return rss(pid)


# Five kinds of call, each with the one reply it must get: handled commands, a refusal by the
# policy, a rejected argument and a command's own rejection.
BURST = r"""
const N = %d;
const kinds = [
  ['clamp_window', {}, ['ok', null]],
  ['hide_window', {label: 'nowhere'}, ['ok', null]],
  ['window.set_size', {width: 1, height: 1}, ['err', 'Command window.set_size not allowed by ACL']],
  ['compact_window', {width: '1', height: 1},
   ['err', 'invalid args `width` for command `compact_window`: invalid type: string "1", expected a number']],
  ['klasik_file', {name: 'klasik-0.mp3'}, ['err', 'bilinmeyen parça']],
];
const order = [];
let wrong = null;
const started = performance.now();
const calls = [];
for (let i = 0; i < N; i++) {
  const [command, args, expected] = kinds[i %% kinds.length];
  calls.push(window.dorvatak.invoke(command, args).then(v => ['ok', v], e => ['err', e]).then(got => {
    order.push(i);
    if (JSON.stringify(got) !== JSON.stringify(expected) && wrong === null) wrong = [i, got];
  }));
}
await Promise.all(calls);
const elapsed = performance.now() - started;
return {elapsed, answered: order.length, inOrder: order.every((v, i) => v === i), wrong};
"""


def case_ten_thousand_calls_at_once():
    n = 10000
    with Session() as s:
        server, shell, window = started(s)
        # A small burst first, so the baseline includes what the first calls set up once.
        check(server.evaluate(BURST % 100)["answered"] == 100, "warm-up burst")
        baseline = settled(shell.pid)
        figures = []
        for burst in (1, 2):
            with Sampler(shell.pid) as sampler:
                got = server.evaluate(BURST % n, timeout=180)
            after = settled(shell.pid)
            check(got["answered"] == n, f"burst {burst}: {got['answered']} of {n} calls answered")
            check(got["inOrder"], f"burst {burst}: replies out of order")
            check(got["wrong"] is None, f"burst {burst}: wrong reply {got['wrong']}")
            figures.append((got["elapsed"], sampler.peak, after))
        for burst, (elapsed, peak, after) in enumerate(figures, 1):
            print(f"burst {burst}: {n} calls in {elapsed:.0f} ms ({n / elapsed * 1000:.0f} calls/s); shell memory "
                  f"baseline {baseline / MIB:.1f} MiB, peak {peak / MIB:.1f} MiB, settled {after / MIB:.1f} MiB")
        # What a burst takes, it gives back: the second burst ends where the first one did,
        # and both end near the baseline.
        check(figures[1][2] - figures[0][2] < 8 * MIB, f"memory grew from burst to burst: {figures}")
        check(figures[1][2] - baseline < 32 * MIB, f"memory did not settle: baseline {baseline}, {figures}")
        check(s.is_mapped(window) and shell.poll() is None, "the shell did not survive the burst")
        terminate(shell)


def case_two_hundred_second_launches():
    n = 200
    with Session() as s:
        server, shell, window = started(s)
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        started_at = time.monotonic()
        copies = [s.launch(args=[f"--copy-{i}"]) for i in range(n)]
        # The first copy answers its page while the burst is under way.
        during = server.evaluate("return await window.dorvatak.invoke('clamp_window', {});", timeout=60)
        statuses = []
        for copy in copies:
            out, err = copy.communicate(timeout=120)
            statuses.append((copy.returncode, out, err))
        elapsed = time.monotonic() - started_at
        failed = [(i, st) for i, st in enumerate(statuses) if st != (0, "", "")]
        check(not failed, f"{len(failed)} copies did not hand over cleanly, e.g. {failed[:3]}")
        check(during is None, f"clamp_window during the burst: {during!r}")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
        check(len(s.window_ids()) == 1, f"windows: {s.window_ids()}")
        check(server.evaluate("return await window.dorvatak.invoke('clamp_window', {});") is None,
              "the first copy stopped answering")
        print(f"{n} second launches handed over in {elapsed:.1f} s; the first copy answered its page meanwhile")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err}")


# One round of a page that subscribes, emits, waits for its own event and unsubscribes, as
# fast as it can.
EVENTS = r"""
const rounds = %d;
let received = 0;
for (let i = 0; i < rounds; i++) {
  let heard;
  const arrived = new Promise(resolve => { heard = resolve; });
  const unlisten = await window.dorvatak.listen('tick', e => { received++; heard(e.payload); });
  await window.dorvatak.emit('tick', {i, pad: 'x'.repeat(256)});
  const payload = await arrived;
  if (payload.i !== i) throw new Error('event ' + i + ' carried ' + JSON.stringify(payload));
  await unlisten();
  window.dorvatak.emit('unheard', i);
}
return received;
"""


def case_event_loop_does_not_grow():
    rounds, batches = 4000, 5
    with Session() as s:
        server, shell, window = started(s)
        sizes = []
        web = [p for p in os.listdir("/proc") if p.isdigit() and _is_child_web_process(int(p), shell.pid)]
        web_sizes = []
        for batch in range(batches):
            started_at = time.monotonic()
            got = server.evaluate(EVENTS % rounds, timeout=300)
            elapsed = time.monotonic() - started_at
            check(got == rounds, f"batch {batch}: {got} of {rounds} events heard")
            sizes.append(settled(shell.pid, 2))
            web_sizes.append(sum(rss(int(p)) for p in web if os.path.exists(f"/proc/{p}")))
            print(f"batch {batch + 1}: {rounds} listen/emit/unlisten rounds in {elapsed:.1f} s, "
                  f"shell {sizes[-1] / MIB:.1f} MiB, web process {web_sizes[-1] / MIB:.1f} MiB")
        # The first batch may still set things up; from the second on, no growth.
        check(max(sizes[1:]) - sizes[1] < 6 * MIB, f"the shell's memory grows: {sizes}")
        terminate(shell)


def _is_child_web_process(pid, parent):
    try:
        with open(f"/proc/{pid}/stat") as f:
            ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        with open(f"/proc/{pid}/comm") as f:
            return ppid == parent and f.read().startswith("WebKitWebProces")
    except OSError:
        return False


if __name__ == "__main__":
    main(globals())
