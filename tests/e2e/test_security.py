#!/usr/bin/env python3
"""What a page, a frame, a document of another kind or another local user cannot do, and
what never leaks out of the shell."""
import json
import os
import subprocess
import sys
import time

from pathlib import Path

from harness import (HERE, ORIGIN, SHELL, SOCKET_PATH, AppServer, Session, TestFailure, check, invoke as call, main,
                     start_with_app as started, terminate, wait_until)
from devtools_client import Inspector

NOBODY = 65534
FOREIGN_PORT = 47444
FOREIGN = f"https://127.0.0.1:{FOREIGN_PORT}"
INSPECTOR = {"WEBKIT_INSPECTOR_HTTP_SERVER": "127.0.0.1:9222"}


def inner_size(s, window):
    g = s.geometry(window)
    return g["width"], g["height"]


def settled_size(s, window, quiet=1.5):
    """The window's size once it has stayed the same for `quiet` seconds."""
    size, since = inner_size(s, window), time.monotonic()
    deadline = since + 20
    while time.monotonic() - since < quiet:
        check(time.monotonic() < deadline, "the window's size does not settle")
        time.sleep(0.25)
        now = inner_size(s, window)
        if now != size:
            size, since = now, time.monotonic()
    return size


def window_manager_caught_up(s, window):
    """Returns once the window manager has handled every request that reached the X server
    before this call. It handles them in their order, so it answers a request of the test's
    own (leaving the window out of pagers, then not: nothing the shell or the case looks at)
    only after them."""
    for change, skipped in (("add", True), ("remove", False)):
        s.x("wmctrl", "-i", "-r", window, "-b", f"{change},skip_pager")
        wait_until(lambda: ("_NET_WM_STATE_SKIP_PAGER" in s.x("xprop", "-id", window, "_NET_WM_STATE").stdout) == skipped,
                   60, what=f"the window manager to {change} the window's skip-pager state")


def case_navigation_takes_the_bridge_at_once():
    """A page keeps its rights exactly as long as it is on screen. Calls of the application
    still under way when the window moves to another origin change nothing once the other
    origin is there; that origin's very first call is refused; and a foreign page that lies
    about its address and leaves for the application right after a burst of calls gains
    nothing either."""
    first_call = b"""<!doctype html><script>
    window.dorvatak.invoke('show_window', {label: 'main'}).then(v => ['ok', v], e => ['err', e])
      .then(r => fetch('/loaded', {method: 'POST', body: JSON.stringify({first: r})}))
      .then(() => { location.href = '/'; });
    </script>"""
    with Session() as s:
        server, shell, window = started(s)
        foreign = AppServer(port=FOREIGN_PORT, pages={"/first": first_call}).start()
        # A burst of compact-mode requests, each with a size of its own, and the navigation
        # right behind it.
        server.evaluate(f"""
            for (let i = 0; i < 3000; i++) window.dorvatak.invoke('compact_window', {{width: 300 + i % 200, height: 200}});
            location.href = '{FOREIGN}/first';""")
        foreign.wait_loaded(2)
        report = json.loads(foreign.loaded[0])
        check(report["first"] == ["err", "Command show_window not allowed by ACL"], f"first call: {report}")
        # The window manager may still be settling the last sizes that were asked for before
        # the navigation; once it has, nothing from the old page moves the window again. A
        # burst like this one leaves it thousands of requests to work through (each compact
        # request asks again for the window's state), which takes it longer than any quiet
        # spell a timing could assume, so the case waits for it to have caught up first.
        window_manager_caught_up(s, window)
        landed = settled_size(s, window)
        time.sleep(2)
        check(inner_size(s, window) == landed, "a call of the previous page acted after the navigation")

        # The foreign page now claims the application's address for every call (every getter
        # the bridge could read it through answers with the application's), fires a burst
        # that would hide the window, and goes to the application at once.
        lied = foreign.evaluate(f"""
            const realCall = Function.prototype.call;
            Function.prototype.call = function (...args) {{
              const r = realCall.apply(this, args);
              return typeof r === 'string' && r.startsWith('{FOREIGN}') ? '{ORIGIN}/' : r;
            }};
            return await window.dorvatak.invoke('hide_window', {{label: 'main'}}).then(() => 'ok', e => e);""")
        check(lied == "Command hide_window not allowed by ACL", f"a foreign page with a forged address: {lied!r}")
        # This job never reports back: the page is gone before it could.
        foreign.jobs.put({"id": 0, "code": f"""
            for (let i = 0; i < 3000; i++) window.dorvatak.invoke('hide_window', {{label: 'main'}});
            location.href = '{ORIGIN}/';"""})
        server.wait_loaded(2)
        time.sleep(2)
        check(s.is_mapped(window), "a foreign page's calls hid the window")
        check(call(server, "restore_window") == ["ok", None], "the application lost its bridge")
        terminate(shell)


def case_frames_and_other_documents_cannot_invoke():
    """No frame gets a bridge of its own; frames of an opaque origin (data:, a sandboxed
    srcdoc) cannot reach the page's either; a blob: or data: document that takes the whole
    window is judged by its own address and refused."""
    with Session() as s:
        server, shell, window = started(s)
        found = server.evaluate(r"""
            const frame = (setup) => new Promise(resolve => {
              const f = document.createElement('iframe');
              setup(f);
              document.body.appendChild(f);
              const done = (e) => { if (e.source === f.contentWindow) { removeEventListener('message', done); resolve(e.data); } };
              addEventListener('message', done);
              setTimeout(() => resolve('no report'), 5000);
            });
            const probe = `<script>
              const r = { own: typeof window.dorvatak, webkit: typeof window.webkit };
              try { r.parent = typeof parent.dorvatak; } catch (e) { r.parent = 'blocked'; }
              parent.postMessage(r, '*');
            <\/script>`;
            const out = {};
            out.data = await frame(f => f.src = 'data:text/html,' + encodeURIComponent(probe));
            out.sandboxed = await frame(f => { f.sandbox = 'allow-scripts'; f.srcdoc = probe; });
            const blob = URL.createObjectURL(new Blob([probe], {type: 'text/html'}));
            out.blob = await frame(f => f.src = blob);
            out.srcdoc = await frame(f => f.srcdoc = probe);
            return out;""")
        for kind in ("data", "sandboxed"):
            check(found[kind] == {"own": "undefined", "webkit": "undefined", "parent": "blocked"}, f"{kind}: {found}")
        # Same-origin frames share the page's own window object through `parent`, as any
        # same-origin script does; they get no bridge of their own.
        for kind in ("blob", "srcdoc"):
            check(found[kind]["own"] == "undefined" and found[kind]["webkit"] == "undefined", f"{kind}: {found}")

        # The whole window on a blob: document of the application's own making.
        terminate(shell)
        shell_with_inspector = s.launch(extra_env=INSPECTOR)
        server.wait_loaded(2)
        server.evaluate("setTimeout(() => { location.href = URL.createObjectURL("
                        "new Blob(['<p>blob page</p>'], {type: 'text/html'})); }, 300);")
        page = InspectedPage()
        wait_until(lambda: page.evaluate("location.href").startswith("blob:"), 20, what="the blob: document")
        for command in ("show_window", "event.listen", "klasik_file"):
            got = page.evaluate(f"window.dorvatak.invoke('{command}', {{}}).then(v => ['ok', v], e => ['err', e])")
            check(got == ["err", f"Command {command} not allowed by ACL"], f"{command} from blob: {got}")
        # A data: document cannot be put there by the page at all: the engine refuses the
        # navigation and the application stays.
        page.evaluate("setTimeout(() => { location.href = 'data:text/html,<p>data page</p>'; }, 100), 0")
        time.sleep(2)
        check(page.evaluate("location.href").startswith("blob:"), "the window went to a data: document")
        terminate(shell_with_inspector)


LOCAL_PATHS = ["/", "/index.html", "/index", "/index.html/", "/a/b/c", "/style.css", "/%69ndex.html",
               "/../../../../etc/passwd", "/..%2f..%2f..%2fetc%2fpasswd", "/%2e%2e/%2e%2e/etc/passwd",
               "/%00", "/%ff%fe", "/web-shell/index.html", "/../web-shell/index.html", "//etc/passwd",
               "/index.html?x=1#y", "/bridge.js", "/.window-state.json"]


class InspectedPage:
    """The window's page through the inspector, which takes one client per page: one
    connection, replaced only when it fails (a navigation can move the page under it)."""

    def __init__(self):
        self.page = None

    def evaluate(self, expression, timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                if self.page is None:
                    self.page = Inspector(timeout=5)
                return self.page.evaluate(expression, timeout=3)
            except (OSError, RuntimeError, TimeoutError, ValueError) as error:
                if self.page is not None:
                    self.page.ws.sock.close()
                    self.page = None
                if time.monotonic() > deadline:
                    raise TestFailure(f"the inspector did not answer {expression[:60]!r}: {error}")
                time.sleep(0.3)


def case_local_scheme_serves_only_the_embedded_page():
    with Session() as s:
        # No application: the window falls back to the shell's own page, and from there the
        # test walks the window through paths that try to reach anything else.
        shell = s.launch(extra_env=INSPECTOR)
        s.wait_for_placeholder(s.find_window())
        page = InspectedPage()
        inspect = page.evaluate
        wait_until(lambda: inspect("location.href") == "dorvatak://localhost/", 30, 0.5, what="the placeholder")
        placeholder = inspect("document.documentElement.outerHTML")
        check("DorvaTak y\u00fckleniyor\u2026" in placeholder, f"placeholder: {placeholder[:200]!r}")
        targets = [f"dorvatak://localhost{path}" for path in LOCAL_PATHS]
        targets += ["dorvatak://elsewhere/etc/passwd", "dorvatak:///etc/passwd", "dorvatak:index.html"]
        def arrived():
            state = inspect("[window.oldDocument === true, document.readyState, document.contentType, "
                            "document.documentElement.outerHTML, location.href]")
            return state if not state[0] and state[1] == "complete" and state[4] != "about:blank" else None

        for target in targets:
            # The old document is marked; the new one is the first unmarked complete one. The
            # shell keeps trying the unreachable application meanwhile, and such a try can
            # cancel the walk's navigation; then the old document stays and the step is taken
            # again.
            for attempt in range(4):
                inspect(f"window.oldDocument = true, setTimeout(() => location.replace({json.dumps(target)}), 200), 0")
                try:
                    _, _, media_type, html, href = wait_until(arrived, 6, 0.3, what=f"the page for {target}")
                    break
                except TestFailure:
                    if attempt == 3:
                        raise
            check(html == placeholder and media_type == "text/html", f"{target} ({href}): {media_type} {html[:120]!r}")
        terminate(shell)

    with Session() as s:
        # The remote application can neither read the shell's pages nor frame them.
        server, shell, window = started(s)
        got = server.evaluate("""
            const out = {};
            out.fetch = await fetch('dorvatak://localhost/').then(r => 'read', e => 'failed');
            const f = document.createElement('iframe');
            f.src = 'dorvatak://localhost/';
            document.body.appendChild(f);
            await new Promise(r => setTimeout(r, 1000));
            try { out.frame = f.contentDocument ? f.contentDocument.body.innerText : 'empty'; }
            catch (e) { out.frame = 'blocked'; }
            return out;""")
        check(got["fetch"] == "failed" and "DorvaTak" not in got["frame"], f"remote page and local scheme: {got}")
        terminate(shell)


def listening_ports():
    ports = set()
    for name in ("tcp", "tcp6", "udp", "udp6"):
        try:
            with open(f"/proc/net/{name}") as f:
                next(f)
                for line in f:
                    fields = line.split()
                    state = fields[3]
                    if name.startswith("udp") or state == "0A":
                        ports.add((name, int(fields[1].rsplit(":", 1)[1], 16)))
        except OSError:
            pass
    return ports


def open_inspector(s, window):
    """Opens the web inspector the way a user does: the page's context menu, last item."""
    g = s.geometry(window)
    s.x("xdotool", "mousemove", str(g["x"] + 200), str(g["y"] + 300))
    s.x("xdotool", "click", "3")
    time.sleep(1)
    s.x("xdotool", "key", "Up")
    s.x("xdotool", "key", "Return")


def case_inspector_opens_no_other_door():
    with Session() as s:
        server, shell, window = started(s)
        ours = listening_ports()
        admitted = ("clamp_window", "{}")
        refused = [("window.set_size", '{"width": 10, "height": 10}'), ("global_shortcut.register", '{"shortcut": "a"}'),
                   ("Show_Window", '{"label": "main"}')]
        before = [call(server, c, a) for c, a in [admitted, *refused]]
        open_inspector(s, window)
        wait_until(lambda: server.evaluate("return innerHeight;") < inner_size(s, window)[1], 10,
                   what="the inspector to open")
        after = [call(server, c, a) for c, a in [admitted, *refused]]
        check(after == before, f"calls changed with the inspector open: {before} -> {after}")
        check(len(s.window_ids()) == 1, f"windows: {s.window_ids()}")
        # The inspector's own pages stay out of the page's reach.
        got = server.evaluate("""
            const out = [];
            for (const u of ['resource:///org/webkit/inspector/UserInterface/Main.html', 'inspector://localhost/',
                             'webkit-inspector://localhost/']) {
              out.push(await fetch(u).then(r => 'read ' + u, e => 'failed'));
            }
            return out;""")
        check(got == ["failed"] * 3, f"inspector resources: {got}")
        # Nothing listens on the network but the test's own server: the inspector is local
        # to the window, not a remote service.
        check(listening_ports() == ours, f"new listening sockets: {listening_ports() - ours}")
        check(all(port in (FOREIGN_PORT, int(ORIGIN.rsplit(':', 1)[1])) for _, port in ours), f"ports: {ours}")
        terminate(shell)


def case_marker_appears_nowhere():
    """A marker that the page passes as arguments, puts into the address, and that a second
    copy gets on its command line shows up in no output and no file of the shell."""
    marker = "MKR9q7w3zp"
    with Session() as s:
        server, shell, window = started(s)
        server.pages[f"/{marker}"] = server.pages["/"]
        server.evaluate(f"setTimeout(() => location.href = '/{marker}?{marker}=1#{marker}', 300);")
        server.wait_loaded(2)
        calls = [("hide_window", {"label": marker}), ("show_window", {"label": marker + "\u00fc"}),
                 (marker, {}), ("window." + marker, {marker: marker}), ("event.listen", {"event": marker + "!"}),
                 ("event.emit", {"event": marker, "payload": marker}), ("klasik_file", {"name": marker}),
                 ("compact_window", {"width": marker, "height": 1})]
        for command, args in calls:
            call(server, command, json.dumps(args))
        second = s.launch(args=[marker, f"--{marker}", f"https://example.invalid/{marker}"])
        second_out, second_err = second.communicate(timeout=20)
        check(second.returncode == 0, "second copy")
        status, out, err = terminate(shell)
        check(status == 0, f"exit status {status}")
        for name, text in (("stdout", out), ("stderr", err), ("second stdout", second_out),
                           ("second stderr", second_err)):
            check(marker not in text, f"the marker is in the shell's {name}: {text[:300]!r}")
        hits = []
        # The test's own files say the marker, and a checkout or build tree may lie under /tmp.
        ours = [str(HERE.parents[1]), str(Path(SHELL).resolve().parent)]
        for root in (s.home, "/tmp"):
            for directory, _, files in os.walk(root):
                if str(directory).startswith(str(s.root)) and root == "/tmp":
                    continue
                if any(directory == top or directory.startswith(top + os.sep) for top in ours):
                    continue
                for name in files:
                    path = os.path.join(directory, name)
                    try:
                        with open(path, "rb") as f:
                            if marker.encode() in f.read() or marker in name:
                                hits.append(path)
                    except OSError:
                        pass
        # The web engine's own storage (cookies, caches, local storage) included.
        check(not hits, f"the marker is in: {hits}")
        terminate_all = [p for p in s.shells if p.poll() is None]
        check(not terminate_all, "a shell is still running")


def as_nobody(*command):
    """A command line that runs as the unprivileged user nobody."""
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--", *command]


def can_switch_users():
    return os.geteuid() == 0 and subprocess.run(as_nobody("true"), capture_output=True).returncode == 0


def skip(reason):
    print(f"skipped: {reason}")
    raise SystemExit(77)


LISTENER = r"""
import socket, sys
path, log = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(path)
s.listen(16)
print("listening", flush=True)
while True:
    c, _ = s.accept()
    data = b""
    c.settimeout(2)
    try:
        while True:
            chunk = c.recv(65536)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    with open(log, "ab") as f:
        f.write(b"CONNECTION:" + data + b"\n")
    c.close()
"""


def case_foreign_listener_at_socket_path_gets_nothing():
    """Another user listens at the rendezvous path in /tmp, which a session without a runtime
    directory uses: a copy of ours never talks to it, never removes it, and starts on its own."""
    if not can_switch_users():
        skip("needs root to run a listener as another user")
    marker = "MARKER-7f3a-foreign-listener"
    with Session(runtime_dir=False) as s:
        log = s.root / "foreign.log"
        script = s.root / "listener.py"
        script.write_text(LISTENER)
        os.chmod(s.root, 0o755)
        open(log, "w").close()
        os.chmod(log, 0o666)
        listener = subprocess.Popen(as_nobody(sys.executable, str(script), SOCKET_PATH, str(log)),
                                    stdout=subprocess.PIPE, text=True)
        s.processes.append(listener)
        check(listener.stdout.readline().strip() == "listening", "the foreign listener did not start")
        check(os.stat(SOCKET_PATH).st_uid == NOBODY, "the socket is not the other user's")
        os.chmod(SOCKET_PATH, 0o777)  # it even invites connections
        shell = s.launch(args=[marker])
        s.find_window()
        second = s.launch(args=[marker + "-second"])
        time.sleep(3)
        check(log.read_bytes() == b"", f"the foreign listener received: {log.read_bytes()[:200]!r}")
        check(os.stat(SOCKET_PATH).st_uid == NOBODY, "the foreign socket was replaced")
        for p in (second, shell):
            if p.poll() is None:
                terminate(p)
        check(log.read_bytes() == b"", "the foreign listener received something at exit")
        check(os.path.exists(SOCKET_PATH), "the foreign socket was removed")


def case_foreign_file_at_socket_path_is_left_alone():
    if not can_switch_users():
        skip("needs root to make a file of another user")
    with Session(runtime_dir=False) as s:
        with open(SOCKET_PATH, "w") as f:
            f.write("someone else's")
        os.chown(SOCKET_PATH, NOBODY, NOBODY)
        server, shell, window = started(s)
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err}")
        check(open(SOCKET_PATH).read() == "someone else's", "the other user's file was changed or removed")


CLIENT = r"""
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
try:
    s.connect(sys.argv[1])
except OSError as e:
    print("refused", e.errno)
    sys.exit(0)
try:
    s.sendall(b"/\0\0/usr/bin/dorvatak\0--from-nobody")
    s.shutdown(socket.SHUT_WR)
    s.recv(1)
    print("sent")
except OSError as e:
    print("dropped", e.errno)
"""


def case_client_of_another_user_is_refused():
    """A client that is not our user cannot hand anything over: the socket admits nobody
    else, and even when its mode is opened up, the running copy checks the peer's user."""
    if not can_switch_users():
        skip("needs root to run a client as another user")
    with Session(runtime_dir=False) as s:
        server, shell, window = started(s)
        check(os.stat(SOCKET_PATH).st_mode & 0o777 == 0o600, f"socket mode {oct(os.stat(SOCKET_PATH).st_mode)}")
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        script = s.root / "client.py"
        script.write_text(CLIENT)
        os.chmod(s.root, 0o755)
        first = subprocess.run(as_nobody(sys.executable, str(script), SOCKET_PATH), capture_output=True, text=True)
        check(first.stdout.startswith("refused"), f"another user reached the socket: {first.stdout} {first.stderr}")
        os.chmod(SOCKET_PATH, 0o666)
        second = subprocess.run(as_nobody(sys.executable, str(script), SOCKET_PATH), capture_output=True, text=True,
                                timeout=20)
        check(second.returncode == 0, f"client failed: {second.stderr}")
        time.sleep(1.5)
        check(not s.is_mapped(window), "a hand-over from another user showed the window")
        # Our own user still gets through.
        own = s.launch()
        own.communicate(timeout=20)
        wait_until(lambda: s.is_mapped(window), 10, what="the window to come back for our own user")
        terminate(shell)


def case_two_users_each_keep_their_own_single_instance():
    """Two users of one machine, each with a display and runtime directory of their own (fast
    user switching): each user's second launch reaches that user's own copy, and neither copy
    is disturbed by the other user's. Neither rendezvous is in /tmp, where the other could
    take it first."""
    if not can_switch_users():
        skip("needs root to run a second user's session")
    with Session() as ours, Session(user=NOBODY) as theirs:
        server = AppServer().start()
        first = {}
        for s in (ours, theirs):
            shell = s.launch()
            first[s] = (shell, s.find_window())
            check(shell.poll() is None, f"the copy of user {s.user or 'root'} did not start")
        server.wait_loaded(2)
        check(os.stat(theirs.socket_path).st_uid == NOBODY and os.stat(ours.socket_path).st_uid == os.getuid(),
              "the sockets do not belong to their users")
        check(os.stat(os.path.dirname(theirs.socket_path)).st_mode & 0o777 == 0o700, "the other user's directory")
        check(not os.path.exists(SOCKET_PATH), "a rendezvous in /tmp")
        for s in (ours, theirs):
            shell, window = first[s]
            s.x("xdotool", "windowminimize", window)
            wait_until(lambda: not s.is_mapped(window), 10, what="the window to minimize")
        for s in (ours, theirs):
            shell, window = first[s]
            second = s.launch()
            out, err = second.communicate(timeout=30)
            check((second.returncode, err) == (0, ""), f"second copy of {s.user or 'root'}: {second.returncode} {err!r}")
            wait_until(lambda: s.is_mapped(window), 10, what="the user's own window to come back")
            check(len(s.window_ids(visible=False)) == 1, "a second window on the display")
        # The other user's window was not touched by our launch, and the reverse.
        for s in (ours, theirs):
            shell, window = first[s]
            check(shell.poll() is None, "a first copy ended")
            status, _, err = terminate(shell)
            check(status == 0, f"exit {status}: {err}")
            check(not os.path.exists(s.socket_path), "a socket was left behind")


if __name__ == "__main__":
    main(globals())
