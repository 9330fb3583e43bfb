#!/usr/bin/env python3
"""What a page cannot do to the shell: freeze it with menu graphs, slip a name past the
comparison with a NUL, overflow a notification id, hold unbounded resources, or turn
window_state.save into a stream of durable writes. Each case checks that the window and the
status icons still answer while the page tries."""
import ctypes
import json
import os
import select
import struct
import subprocess
import threading
import time

import dbus

from harness import Session, check, invoke as call, main, start_with_app, terminate, wait_until
from test_tray import Tray, notifications, page_trays

# How long a single page call of the menu cases may take before the case gives up building
# further: only a way to stop the unbounded growth of a shell that has no limits, never the
# verdict (which is about what the shell answers, not how fast).
GIVE_UP_SECONDS = float(os.environ.get("DORVATAK_MENU_GIVE_UP_SECONDS", "20"))

LAYERS = 40
CHAIN = 100000

# One layer of the graph: two submenus that each list both submenus of the layer below, the
# first of them appended to the root menu, one item appended at the bottom (a change every
# layer above hears of), and one look-up of an id that is nowhere (a walk over everything).
# Every call is timed in the page.
MENU_LAYER = """
const inv = (c, a) => window.dorvatak.invoke(c, a).then(v => ['ok', v], e => ['err', String(e)]);
const g = window.__graph;
const calls = [];
const timed = async (what, c, a) => {
  const start = performance.now();
  const got = await inv(c, a);
  calls.push({what, ms: performance.now() - start, got});
  return got;
};
const below = g.layers[g.layers.length - 1];
const a = await timed('new a', 'menu.new', {kind: 'submenu', text: 'a' + g.layers.length, items: below});
if (a[0] !== 'ok') return {calls};
const b = await timed('new b', 'menu.new', {kind: 'submenu', text: 'b' + g.layers.length, items: below});
if (b[0] !== 'ok') return {calls};
g.layers.push([a[1].handle, b[1].handle]);
const appended = await timed('append to root', 'menu.append', {handle: g.root, items: a[1].handle});
if (appended[0] !== 'ok') return {calls};
const leaf = await inv('menu.new', {kind: 'item', text: 'leaf'});
await timed('append at the bottom', 'menu.append', {handle: g.layers[1][0], items: leaf[1].handle});
await timed('get', 'menu.get', {handle: g.root, id: 'nowhere'});
return {calls};
"""

# The root menu is the menu of a tray icon of the page's and the window's menu bar, so that
# both renderers follow every change.
MENU_START = """
const inv = (c, a) => window.dorvatak.invoke(c, a);
const x = await inv('menu.new', {kind: 'item', id: 'x', text: 'x'});
const y = await inv('menu.new', {kind: 'item', id: 'y', text: 'y'});
const root = await inv('menu.new', {kind: 'menu', items: [x.handle]});
window.__graph = {root: root.handle, layers: [[x.handle, y.handle]]};
if (%(tray)s) await inv('tray.new', {id: 'graph', menu: root.handle, tooltip: 'graph'});
if (%(bar)s) await inv('menu.set_as_window_menu', {handle: root.handle, label: 'main'});
return root.handle;
"""
# Only for measuring the model's and each renderer's own walks: where the graph is shown,
# "tray", "bar", both (the test) or "none".
SHOWN_IN = os.environ.get("DORVATAK_MENU_SHOWN", "tray,bar").split(",")
SHOWN = "tray" in SHOWN_IN

# A chain of submenus, each inside the next, as deep as the shell lets it grow.
MENU_CHAIN = """
const inv = (c, a) => window.dorvatak.invoke(c, a).then(v => ['ok', v], e => ['err', String(e)]);
const leaf = await inv('menu.new', {kind: 'item', id: 'bottom', text: 'bottom'});
let below = leaf[1].handle;
let slowest = 0;
let refused = null;
let depth = 0;
const first = [];
const started = performance.now();
for (; depth < %(chain)d; depth++) {
  const start = performance.now();
  const got = await inv('menu.new', {kind: 'submenu', text: 'c' + depth, items: [below]});
  slowest = Math.max(slowest, performance.now() - start);
  if (got[0] !== 'ok') { refused = got[1]; break; }
  if (depth === 0) first.push(got[1].handle);
  below = got[1].handle;
  if (performance.now() - start > %(give_up)d) break;
}
const top = below;
const start = performance.now();
const found = await inv('menu.get', {handle: top, id: 'bottom'});
const get_ms = performance.now() - start;
// The top of the chain into its own bottom: a cycle, refused.
const cycle = await inv('menu.append', {handle: first[0], items: top});
return {depth, refused, slowest, found, get_ms, cycle, total_ms: performance.now() - started};
"""


def answers(s, server, tray_proxies):
    """The window's page and every status icon answer a call (each with its own time-out)."""
    check(server.evaluate("return 6 * 7;", timeout=20) == 42, "the page stopped answering")
    check(call(server, "window.is_visible", '{"label": "main"}') == ["ok", True], "the window stopped answering")
    for tray in tray_proxies:
        tray.item.GetAll("org.kde.StatusNotifierItem", dbus_interface=dbus.PROPERTIES_IFACE, timeout=20)
        tray.menu().GetLayout(0, 1, [], dbus_interface="com.canonical.dbusmenu", timeout=20)


def case_menu_graphs_are_answered_or_refused():
    with Session() as s:
        s.start_tray_watcher()
        server, shell, window = start_with_app(s)
        shell_tray = Tray(s)
        server.evaluate(MENU_START % {"tray": json.dumps(SHOWN), "bar": json.dumps("bar" in SHOWN_IN)})
        graph_tray = wait_until(lambda: page_trays(shell_tray), 15, what="the page's tray icon")[0] if SHOWN else None
        trays = [shell_tray, graph_tray] if SHOWN else [shell_tray]
        answers(s, server, trays)

        refusal = None
        for layer in range(1, LAYERS + 1):
            got = server.evaluate(MENU_LAYER, timeout=GIVE_UP_SECONDS * 8 + 60)
            calls = got["calls"]
            slowest = max(c["ms"] for c in calls)
            print(f"layer {layer}: " + ", ".join(f"{c['what']} {c['ms']:.1f} ms" for c in calls), flush=True)
            answers(s, server, trays)
            failed = [c for c in calls if c["got"][0] != "ok"]
            if failed:
                refusal = failed[0]
                break
            if slowest > GIVE_UP_SECONDS * 1000:
                raise AssertionError(f"layer {layer} took {slowest:.0f} ms for one call; nothing refused it")
        check(refusal is not None, f"all {LAYERS} layers were built: nothing bounds the menu graph")
        print(f"refused at layer {layer}: {refusal['got'][1]}", flush=True)
        check("at most 10000 entries" in refusal["got"][1], f"the refusal does not say why: {refusal}")
        # The page's tray menu shows what was built before the refusal: the item and one
        # submenu for each layer that the root took.
        if SHOWN:
            top = layer + (1 if refusal["what"] == "append at the bottom" else 0)
            wait_until(lambda: len(graph_tray.menu().GetLayout(0, 1, [], dbus_interface="com.canonical.dbusmenu",
                                                               timeout=20)[1][2]) == top, 10,
                       what=f"{top} entries at the top of the tray menu")

        chain = server.evaluate(MENU_CHAIN % {"chain": CHAIN, "give_up": GIVE_UP_SECONDS * 1000}, timeout=600)
        print(f"chain: {json.dumps(chain)}", flush=True)
        answers(s, server, trays)
        check(chain["refused"] is not None and "at most 64 levels" in chain["refused"],
              f"a chain of {chain['depth']} submenus was not refused: {chain}")
        check(chain["depth"] <= 64, f"the chain grew {chain['depth']} deep")
        check(chain["found"][0] == "ok" and chain["found"][1]["id"] == "bottom", f"menu.get on the chain: {chain}")
        check(chain["cycle"][0] == "err" and "inside itself" in chain["cycle"][1], f"the cycle: {chain['cycle']}")
        terminate(shell)


# Names ---------------------------------------------------------------------------------------

def case_names_with_a_nul_and_unreadable_arguments_are_refused():
    with Session() as s:
        server, shell, window = start_with_app(s)
        check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        cases = [
            ('"show_window\\u0000x"', '{"label": "main"}',
             'the command name "show_window\\u0000x" contains a NUL character'),
            ('"window.show\\u0000"', '{"label": "main"}',
             'the command name "window.show\\u0000" contains a NUL character'),
            ('"\\u0000"', '{}', 'the command name "\\u0000" contains a NUL character'),
            ('"event.emit"', '{"event": "dt-menu-item\\u0000x"}',
             'invalid args `event` for command `event.emit`: the event name "dt-menu-item\\u0000x" contains a NUL '
             'character'),
            ('"event.listen"', '{"event": "a\\u0000", "handler": 1}',
             'invalid args `event` for command `event.listen`: the event name "a\\u0000" contains a NUL character'),
        ]
        for command, args, want in cases:
            got = server.evaluate(f"return await window.dorvatak.invoke({command}, {args})"
                                  ".then(v => ['ok', v], e => ['err', e]);")
            check(got == ["err", want], f"{command}: {got}")
        # None of them ran as the command its name starts with.
        time.sleep(0.5)
        check(not s.is_mapped(window), "a name cut at its NUL showed the window")
        check(call(server, "show_window", '{"label": "main"}') == ["ok", None], "show_window itself")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to show")
        terminate(shell)


def case_strings_with_lone_surrogates_are_read_as_replacement_characters():
    """A string of the page's with half of a surrogate pair (a title cut in the middle of an
    emoji) reaches the shell as U+FFFD; the call runs as any other."""
    with Session() as s:
        server, shell, window = start_with_app(s)
        check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        cut = "'\\u{1F600}'.slice(0, 1)"
        for command, args in (("clamp_window", f"{{title: {cut}}}"), ("restore_window", "{t: '\\udc00'}"),
                              ("set_tray_title", f"{{text: 'Şarkı ' + {cut}}}"),
                              ("show_window", "{label: 'main\\ud800'}")):
            got = call(server, command, args)
            check(got == ["ok", None], f"{command} with a lone surrogate: {got}")
        # "main" and a replacement character is another label: the window stays hidden.
        time.sleep(0.5)
        check(not s.is_mapped(window), "a label with a lone surrogate showed the window")
        # What the shell keeps of such a string is the replacement character, in its place.
        got = server.evaluate("""
            let hear;
            const heard = new Promise(resolve => { hear = resolve; });
            await window.dorvatak.listen('dt-echo', (m) => hear(m.payload));
            await window.dorvatak.invoke('event.emit', {event: 'dt-echo',
              payload: {cut: 'a\\ud83d', low: '\\ude00b', pair: '\\ud83d\\ude00', both: '\\ude00\\ud83d'}});
            return await heard;""")
        check(got == {"cut": "a\ufffd", "low": "\ufffdb", "pair": "\U0001F600", "both": "\ufffd\ufffd"},
              f"the echoed strings: {got!r}")
        check(call(server, "show_window", '{"label": "main"}') == ["ok", None], "show_window itself")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to show")
        terminate(shell)


def case_event_names_and_subscriptions_are_bounded():
    """A page cannot make the shell hold event names of any length or subscriptions without
    number: a megabyte's name and the ten-thousand-and-first subscription are refused."""
    with Session() as s:
        server, shell, window = start_with_app(s)
        got = server.evaluate("""
            const long = 'a'.repeat(1 << 20);
            return await window.dorvatak.listen(long, () => {}).then(() => 'ok', e => String(e));""")
        check(got == "invalid args `event` for command `event.listen`: the value is 1048576 bytes long, longer than "
                     "the 256 bytes the shell keeps", f"a name of a megabyte: {got!r}")
        got = server.evaluate("""
            const calls = [];
            for (let i = 0; i < 10000; i++) calls.push(window.dorvatak.listen('dt-' + (i % 97), () => {}));
            const held = await Promise.all(calls);
            const over = await window.dorvatak.listen('dt-over', () => {}).then(() => 'ok', e => String(e));
            await held[0]();
            const again = await window.dorvatak.listen('dt-over', () => {}).then(() => 'ok', e => String(e));
            return {count: held.length, over, again};""", timeout=120)
        check(got == {"count": 10000, "again": "ok",
                      "over": "the page listens 10000 times already, the most it may; stop listening with "
                              "event.unlisten first"}, f"subscriptions: {got}")
        # The shell still answers, and a new document starts with none.
        check(call(server, "restore_window") == ["ok", None], "the shell stopped answering")
        server.evaluate("setTimeout(() => location.reload(), 100); return true;")
        server.wait_loaded(2)
        got = server.evaluate("return await window.dorvatak.listen('dt-over', () => {}).then(() => 'ok', e => String(e));")
        check(got == "ok", f"after a reload: {got}")
        terminate(shell)


# Notification ids ----------------------------------------------------------------------------

def case_notification_ids_outside_the_range_are_refused():
    with Session() as s:
        _, log = s.start_notification_server()
        server, shell, window = start_with_app(s)
        refused = "invalid args `id` for command `notification.show`: the id {} is not between 1 and 2147483647"
        for id in (2 ** 53, 2 ** 53 - 1, 2147483648, 0, -1, -(2 ** 53)):
            got = call(server, "notification.show", json.dumps({"title": "t", "id": id}))
            check(got == ["err", refused.format(id)], f"id {id}: {got}")
        # Near 2^63 a page's number is a double past the 64-bit range already.
        got = call(server, "notification.show", json.dumps({"title": "t", "id": 2 ** 63 - 1}))
        check(got[0] == "err" and got[1].startswith("invalid args `id` for command `notification.show`: invalid value"),
              f"id 2^63 - 1: {got}")
        got = call(server, "notification.cancel", json.dumps({"notifications": [2 ** 40]}))
        check(got == ["err", "invalid args `notifications` for command `notification.cancel`: the id 1099511627776 is "
                             "not between 1 and 2147483647"], f"cancel: {got}")
        check(notifications(log) == [], "a refused id reached the server")

        # The highest id is taken; the shell's own next ids wrap round to the lowest free one.
        top = call(server, "notification.show", json.dumps({"title": "top", "id": 2147483647}))
        check(top == ["ok", 2147483647], f"the highest id: {top}")
        one = call(server, "notification.show", json.dumps({"title": "one", "id": 1}))
        check(one == ["ok", 1], f"id 1: {one}")
        next_ids = [call(server, "notification.show", '{"title": "next"}') for _ in range(3)]
        check(next_ids == [["ok", 2], ["ok", 3], ["ok", 4]], f"the next ids: {next_ids}")
        active = [n["id"] for n in call(server, "notification.active")[1]]
        check(active == [1, 2, 3, 4, 2147483647], f"active: {active}")
        wait_until(lambda: len(notifications(log)) == 5, 10, what="five notifications on the server")
        terminate(shell)


# Notification buttons ------------------------------------------------------------------------

def case_notification_action_types_are_bounded():
    with Session() as s:
        _, log = s.start_notification_server()
        server, shell, window = start_with_app(s)
        command = "` for command `notification.register_action_types`: "
        def type_(id, n=0, title="t"):
            return {"id": id, "actions": [{"id": f"a{i}", "title": title} for i in range(n)]}
        cases = [
            ([type_(f"t{i}") for i in range(32)], None),
            ([type_(f"t{i}") for i in range(33)], "invalid args `types" + command + "at most 32 action types can be registered"),
            ([type_("m", 8)], None),
            ([type_("m", 9)], "invalid args `actions" + command + "the action type \"m\" has more than 8 actions"),
            ([type_("m", 1, "ş" * 64)], None),
            ([type_("m", 1, "ş" * 65)], "invalid args `title" + command + "the title of the action \"a0\" is longer than 64 characters"),
            ([type_("i" * 257)], "invalid args `id" + command + "the value is 257 bytes long, longer than the 256 bytes the shell keeps"),
        ]
        for types, rejection in cases:
            got = call(server, "notification.register_action_types", json.dumps({"types": types}))
            want = ["ok", None] if rejection is None else ["err", rejection]
            check(got == want, f"{len(types)} types, {types[0]['actions'][:1]}: {got}")
        got = call(server, "notification.notify", '{"title": "t", "actionTypeId": "none"}')
        check(got == ["err", "invalid args `actionTypeId` for command `notification.notify`: no action type \"none\" is registered"],
              f"an unknown type: {got}")
        check(notifications(log) == [], "a refused notification reached the server")
        terminate(shell)


# Resource caps -------------------------------------------------------------------------------

MANY_HANDLES = """
const inv = (c, a) => window.dorvatak.invoke(c, a).then(v => ['ok', v], e => ['err', String(e)]);
const made = [];
let refused = null;
while (refused === null && made.length < 20000) {
  const batch = await Promise.all(Array.from({length: 500}, () => inv('menu.new', {kind: 'item', text: 'i'})));
  for (const got of batch) {
    if (got[0] === 'ok') made.push(got[1].handle); else if (refused === null) refused = got[1];
  }
}
const again = await inv('menu.new', {kind: 'menu'});
await inv('resources.close', {handle: made[0]});
const after_close = await inv('menu.new', {kind: 'menu'});
window.__made = made;
return {count: made.length, refused, again, after_close};
"""


def solid_png(side):
    return subprocess.run(["convert", "-size", f"{side}x{side}", "xc:#3080c0", "png:-"], capture_output=True,
                          check=True).stdout


def case_resource_caps_are_refused():
    with Session() as s:
        s.start_tray_watcher()
        server, shell, window = start_with_app(s)
        shell_tray = Tray(s)
        got = server.evaluate(MANY_HANDLES, timeout=120)
        print(f"handles: count {got['count']}, refused {got['refused']!r}", flush=True)
        limit = "the page holds 10000 resources, the most it may; release some with resources.close first"
        check(got["count"] == 10000 and got["refused"] == limit, f"the handle cap: {got['count']} {got['refused']!r}")
        check(got["again"] == ["err", limit], f"past the cap: {got['again']}")
        check(got["after_close"][0] == "ok", f"after a close: {got['after_close']}")
        # A tray icon is a handle too.
        tray = call(server, "tray.new", '{"id": "one-too-many"}')
        check(tray == ["err", limit], f"tray.new past the cap: {tray}")
        answers(s, server, [shell_tray])
        server.evaluate("for (const h of window.__made) await window.dorvatak.invoke('resources.close', {handle: h})"
                        ".catch(() => null); return true;", timeout=120)

        # Images: 4096 × 4096 pixels are 64 MiB each; four fit in 256 MiB, a fifth does not.
        picture = json.dumps(list(solid_png(4096)))
        server.evaluate(f"window.__png = new Uint8Array({picture}); return true;")
        images = []
        for _ in range(5):
            images.append(server.evaluate("return await window.dorvatak.invoke('image.from_bytes', "
                                          "{bytes: Array.from(window.__png)}).then(v => ['ok', v], e => ['err', e]);",
                                          timeout=60))
        check(all(i[0] == "ok" for i in images[:4]), f"the first four images: {images[:4]}")
        bytes_limit = ("invalid args `bytes` for command `image.from_bytes`: the page's images would take more than "
                       "268435456 bytes (256 MiB) in all; release some with resources.close first")
        check(images[4] == ["err", bytes_limit], f"the fifth image: {images[4]}")
        small = call(server, "image.new", '{"rgba": [1, 2, 3, 4], "width": 1, "height": 1}')
        check(small[0] == "err" and "256 MiB" in small[1], f"even a small one past the cap: {small}")
        check(call(server, "resources.close", json.dumps({"handle": images[0][1]["handle"]})) == ["ok", None], "close")
        again = server.evaluate("return await window.dorvatak.invoke('image.from_bytes', "
                                "{bytes: Array.from(window.__png)}).then(v => ['ok', v], e => ['err', e]);", timeout=60)
        check(again[0] == "ok", f"an image after a close: {again}")
        answers(s, server, [shell_tray])
        terminate(shell)


# window_state.save -------------------------------------------------------------------------

class Inotify:
    """The files renamed into one directory, as each atomic write ends, with the time each
    was seen (read as they come, on a thread of its own). The renames out of the directory's
    temporary names are watched too: inotify merges identical events that follow each other
    unread, and the temporary names keep the renames apart."""
    IN_MOVED_FROM = 0x40
    IN_MOVED_TO = 0x80

    def __init__(self, directory):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK)
        check(self.fd >= 0, "inotify_init1 failed")
        watch = self.libc.inotify_add_watch(self.fd, str(directory).encode(), self.IN_MOVED_FROM | self.IN_MOVED_TO)
        check(watch >= 0, f"inotify_add_watch failed: {ctypes.get_errno()}")
        self.names = []
        self.running = True
        self.thread = threading.Thread(target=self.follow, daemon=True)
        self.thread.start()

    def follow(self):
        while self.running:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            offset = 0
            while offset < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, offset)
                name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
                if mask & self.IN_MOVED_TO:
                    self.names.append((time.monotonic(), name))
                offset += 16 + length

    def read(self):
        time.sleep(0.2)  # what is under way arrives
        return list(self.names)

    def close(self):
        self.running = False
        self.thread.join()
        os.close(self.fd)


SAVE_BURST = """
const calls = [];
const start = performance.now();
for (let i = 0; i < %(count)d; i++) {
  calls.push(window.dorvatak.invoke('window_state.save', {}).then(v => ['ok', v], e => ['err', String(e)]));
  await new Promise(r => setTimeout(r, %(gap)d));
}
const replies = await Promise.all(calls);
return {replies, ms: performance.now() - start};
"""

SAVE_TWICE = """
const first = window.dorvatak.invoke('window_state.save', {});
const second = window.dorvatak.invoke('window_state.save', {});
return [await first, await second];
"""


def state_writes(watch):
    return [t for t, name in watch.read() if name == ".window-state.json"]


def resize(s, server, window, width, height):
    s.x("xdotool", "windowsize", window, str(width), str(height))
    wait_until(lambda: call(server, "window.inner_size", '{"label": "main"}')[1] == {"width": width, "height": height},
               10, what=f"the window at {width} x {height}")


def saved_width(s):
    return json.loads(s.state_file().read_text())["main"]["width"]


def case_state_saves_are_coalesced():
    with Session() as s:
        # Made beforehand, so that every write the shell makes is seen.
        directory = s.state_file().parent
        directory.mkdir(parents=True, exist_ok=True)
        watch = Inotify(directory)
        server, shell, window = start_with_app(s)
        count = 40
        begin = time.monotonic()
        got = server.evaluate(SAVE_BURST % {"count": count, "gap": 25}, timeout=60)
        check(got["replies"] == [["ok", None]] * count, f"replies: {got['replies']}")
        # Every reply has come, so every write that any call asked for has been made.
        elapsed = time.monotonic() - begin
        writes = state_writes(watch)
        print(f"{count} saves in {got['ms']:.0f} ms: {len(writes)} writes, at "
              f"{', '.join(f'{w - begin:.2f} s' for w in writes)}", flush=True)
        check(1 <= len(writes) <= elapsed + 2, f"{len(writes)} durable writes for {count} saves in {elapsed:.1f} s")
        gaps = [b - a for a, b in zip(writes, writes[1:])]
        check(all(gap > 0.9 for gap in gaps), f"writes closer than a second apart: {gaps}")

        # Two saves at once: the second is coalesced, and its reply comes once the state it
        # asked for (the window's size now) is in the file.
        size = call(server, "window.inner_size", '{"label": "main"}')[1]
        for grow in (40, 80):
            width = size["width"] + grow
            resize(s, server, window, width, size["height"])
            check(server.evaluate(SAVE_TWICE) == [None, None], "the two saves")
            check(saved_width(s) == width, f"after the saves the file holds width {saved_width(s)}, not {width}")

        # A save left unanswered at the exit is not lost: the exit writes the last state.
        width = size["width"] + 120
        resize(s, server, window, width, size["height"])
        server.evaluate("window.dorvatak.invoke('window_state.save', {}); "
                        "window.dorvatak.invoke('window_state.save', {}); return true;")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err}")
        check(saved_width(s) == width, f"after the exit the file holds width {saved_width(s)}, not {width}")
        watch.close()


if __name__ == "__main__":
    main(globals())
