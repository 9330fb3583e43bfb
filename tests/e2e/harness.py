"""A real desktop session for end-to-end tests of the shell.

Each test runs inside sandbox.sh (private /tmp and loopback). A Session starts Xvfb, the
openbox window manager and a D-Bus session bus, serves the remote application over HTTPS
on the test origin, and launches the shell binary with its own home directory.
"""
import ctypes
import json
import os
import queue
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

HERE = Path(__file__).resolve().parent
SHELL = os.environ.get("DORVATAK_SHELL", "")
ORIGIN = os.environ.get("DORVATAK_TEST_ORIGIN", "https://127.0.0.1:47443")
TLS_DIR = os.environ.get("DORVATAK_TEST_TLS_DIR", "")
# Where copies of the shell meet when the session names no runtime directory; with one,
# the rendezvous is Session.socket_path, inside it.
SOCKET_PATH = "/tmp/com_dorvatak_app_si.sock"
# The sound server's one output in every session.
SOUND_SINK = "dorvatak_null"
SOUND_SOURCE = "dorvatak_silence"
# Preloaded into what a session starts: a process that dies of a fatal signal leaves a report
# with its backtrace in the session's crash directory (crash_catcher.c).
CRASH_CATCHER = os.environ.get("DORVATAK_CRASH_CATCHER", "")
# How long the engine's processes get to end once their shell has gone.
ENGINE_EXIT_SECONDS = 20.0


class TestFailure(AssertionError):
    pass


# Signals -------------------------------------------------------------------------------
# A case fails when one of its processes dies of a signal that nobody sent on purpose. What
# the harness or a case sends is noted here, by process id: every Popen's send_signal (its
# terminate and kill included) and `send_signal` below, for processes that are no Popen of
# this test (a web process, a copy a launcher started).
_signals_sent = {}
_popen_send_signal = subprocess.Popen.send_signal


def _note_signal(pid, number):
    _signals_sent.setdefault(pid, set()).add(int(number))


def _send_signal_noted(process, number):
    if process.returncode is None:
        _note_signal(process.pid, number)
    _popen_send_signal(process, number)


subprocess.Popen.send_signal = _send_signal_noted


def send_signal(target, number):
    """Sends `number` to `target` (a pid or a Popen) on purpose: the process's death by it is
    no failure of the case."""
    if isinstance(target, subprocess.Popen):
        target.send_signal(number)
    else:
        _note_signal(target, number)
        os.kill(target, number)


def signal_was_sent(pid, number):
    return int(number) in _signals_sent.get(pid, ())


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return f"signal {number}"


PR_SET_CHILD_SUBREAPER = 36


def become_subreaper():
    """Processes that this test's programs leave behind (the engine's processes of a shell that
    has gone, a copy that a launcher started) become this process's children, so that
    `reap_orphans` sees how each ended."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def child_pids():
    me = str(os.getpid())
    pids = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            # The command name in parentheses may hold spaces; the fields after it may not.
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[1] == me:
            pids.append(int(entry.name))
    return pids


# The processes whose end a case answers for, by their command names as the kernel keeps them
# (at most 15 characters): the shell (its front program becomes it), which may die of no signal
# the case did not send, and the engine's web and network processes, which the engine itself
# ends with SIGKILL or SIGTERM (as the shell exits, or when it replaces a process) and which
# may die of no other. The desktop's own daemons that the session left (an accessibility
# registry ended by its launcher, say) are reaped without a word.
SHELL_PROCESS_NAME = "dorvatak"
ENGINE_PROCESS_NAME = "WebKit"
ENGINE_ENDS_WITH = (signal.SIGKILL, signal.SIGTERM)


def reap_orphans():
    """Reaps the processes left to this one (see `become_subreaper`); returns a line for each
    of the project's that died of a signal nobody sent. Called once the case's sessions have
    ended, when every process the test itself started has been waited for."""
    problems = []
    for pid in child_pids():
        try:
            name = Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            name = "?"
        try:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done == 0:
                send_signal(pid, signal.SIGKILL)
                done, status = os.waitpid(pid, 0)
        except ChildProcessError:
            continue
        if not os.WIFSIGNALED(status) or signal_was_sent(pid, os.WTERMSIG(status)):
            continue
        number = os.WTERMSIG(status)
        if name.startswith(SHELL_PROCESS_NAME) or (name.startswith(ENGINE_PROCESS_NAME)
                                                   and number not in ENGINE_ENDS_WITH):
            problems.append(f"{name} (pid {pid}) died of {signal_name(number)}, which the case did not send")
    return problems


# Files another user must reach -----------------------------------------------------------
# The checkout and build tree may lie under a directory that only their owner may enter. What
# a session of another user runs is copied to a directory of this sandbox's private /tmp
# that everyone may read, once per test.
_staged = {}


def staged_for_everyone(path, with_files=()):
    """A copy of the file `path` (and of `with_files`, paths relative to its directory) that
    every user may read and run; returns the copy's path."""
    path = Path(path)
    key = (path, tuple(with_files))
    if key not in _staged:
        directory = Path(tempfile.mkdtemp(prefix="dorvatak-stage-"))
        os.chmod(directory, 0o755)
        for relative in (path.name, *with_files):
            target = directory / relative
            target.parent.mkdir(parents=True, exist_ok=True)
            for made in [p for p in target.parents if p != directory and directory in p.parents]:
                os.chmod(made, 0o755)
            shutil.copy2(path.parent / relative, target)
            os.chmod(target, 0o755 if os.access(path.parent / relative, os.X_OK) else 0o644)
        _staged[key] = directory / path.name
    return _staged[key]


def shell_for_everyone():
    """A copy of the shell that another user can start: the front program, the shell program
    it becomes and the web-process extension, laid out beside each other as in the build."""
    return staged_for_everyone(SHELL, ("dorvatak-shell", "web-extensions/libdorvatak-bridge.so"))


# The placeholder page's background colour, as the X server reports a pixel of it.
PLACEHOLDER_BACKGROUND = "0F1226"


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_until(predicate, timeout=20.0, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        last = predicate()
        if last:
            return last
        time.sleep(interval)
    raise TestFailure(f"timed out waiting for {what} (last: {last!r})")


def run(*args, check_status=True, env=None, timeout=30, **popen):
    result = subprocess.run(args, capture_output=True, text=True, env=env, timeout=timeout, **popen)
    if check_status and result.returncode != 0:
        raise TestFailure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
    return result


# Module scripts load only with a script's type, so the server names the type by the suffix.
CONTENT_TYPES = {".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
                 ".json": "application/json", ".css": "text/css; charset=utf-8", ".png": "image/png"}


def serve_over_tls(httpd, handshake_on_connect=True):
    """Serves `httpd` on its own thread over TLS with the tests' certificate for the origin."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(TLS_DIR, "cert.pem"), os.path.join(TLS_DIR, "key.pem"))
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True, do_handshake_on_connect=handshake_on_connect)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()


def content_type_of(path):
    return CONTENT_TYPES.get(os.path.splitext(path)[1], "text/html; charset=utf-8")


class AppServer:
    """The remote application: an HTTPS server on the test origin's port.

    Pages it serves can be driven with `evaluate`, which runs a snippet of script in the
    page (as the body of an async function) and returns its JSON result.
    """

    def __init__(self, host="127.0.0.1", port=None, pages=None):
        origin_port = int(ORIGIN.rsplit(":", 1)[1]) if ORIGIN.count(":") == 2 else 443
        self.host = host
        self.port = port or origin_port
        self.pages = {"/": (HERE / "app_page.html").read_bytes()}
        self.pages.update(pages or {})
        self.extra_headers = {}
        # path -> (status, headers, body): answers other than a page, such as a redirect
        # that sets a cookie.
        self.responses = {}
        self.jobs = queue.Queue()
        self.results = {}
        self.result_ready = threading.Condition()
        self.loaded = []
        self.posts = {}  # path -> [(arrival time, body)]
        self.requests = []
        # (monotonic time, "request" or "answered", path), for the benches' timelines
        self.request_times = []
        self.next_id = 0
        self.httpd = None

    def start(self):
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def handle(self):
                try:
                    super().handle()
                except OSError:
                    pass  # a page that went away mid-request

            def send(self, status, body=b"", content_type="text/plain", headers=None):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for key, value in (headers or {}).items():
                    self.send_header(key, value)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                server.requests.append(self.path)
                server.request_times.append((time.monotonic(), "request", self.path))
                path = self.path.split("?", 1)[0]
                if path == "/next":
                    try:
                        job = server.jobs.get(timeout=15)
                    except queue.Empty:
                        return self.send(204)
                    try:
                        return self.send(200, json.dumps(job).encode(), "application/json")
                    except OSError:
                        # The page that asked has gone (a restart, a navigation): the next
                        # page gets the job instead.
                        server.jobs.put(job)
                        raise
                if path in server.responses:
                    status, headers, body = server.responses[path]
                    return self.send(status, body, "text/html; charset=utf-8", headers)
                page = server.pages.get(path)
                if page is None:
                    return self.send(404, b"not found")
                headers = dict(server.extra_headers.get(path, {}))
                self.send(200, page, content_type_of(path), headers)
                server.request_times.append((time.monotonic(), "answered", self.path))

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                server.posts.setdefault(self.path, []).append((time.monotonic(), body))
                if self.path == "/result":
                    data = json.loads(body)
                    with server.result_ready:
                        server.results[data["id"]] = data
                        server.result_ready.notify_all()
                elif self.path == "/loaded":
                    server.loaded.append(body.decode())
                self.send(204)

        self.httpd = ThreadingHTTPServer((self.host, self.port), Handler)
        self.httpd.daemon_threads = True
        serve_over_tls(self.httpd)
        return self

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None

    def evaluate(self, code, timeout=20.0):
        self.next_id += 1
        job_id = self.next_id
        self.jobs.put({"id": job_id, "code": code})
        deadline = time.monotonic() + timeout
        with self.result_ready:
            while job_id not in self.results:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TestFailure(f"the page did not run: {code[:80]!r}")
                self.result_ready.wait(left)
            data = self.results.pop(job_id)
        if data.get("error") is not None:
            raise TestFailure(f"page script failed: {data['error']}")
        return data.get("result")

    def wait_loaded(self, count=1, timeout=30.0):
        wait_until(lambda: len(self.loaded) >= count, timeout, what=f"{count} page load(s)")


class Session:
    """Xvfb + openbox + a D-Bus session bus, and a home directory for the shell.

    Each session has a runtime directory of its own (XDG_RUNTIME_DIR), as a login gives
    every user; `runtime_dir=False` leaves it out, as a bare session does. With `user` (a
    user id; needs root) the session bus and every program the session starts run as that
    user, who owns the home and runtime directories; the X server and window manager stay
    the test's, and let any local client in.
    """

    def __init__(self, width=1920, height=1080, runtime_dir=True, user=None, bus_services=None):
        self.width, self.height = width, height
        # None: the session bus starts the machine's installed services on demand, as a
        # desktop's does (the desktop portal among them). A list of directories: the bus
        # starts only the services described there, as a desktop without them has.
        self.bus_services = bus_services
        self.processes = []
        self.shells = []
        self.wm_log_path = None  # the window manager's log, once it is started
        self.root = Path(tempfile.mkdtemp(prefix="dorvatak-e2e-"))
        self.home = self.root / "home"
        for sub in ("config", "data", "cache", "runtime"):
            (self.home / sub).mkdir(parents=True, exist_ok=True)
        os.chmod(self.home / "runtime", 0o700)
        self.crash_dir = self.root / "crashes"
        self.crash_dir.mkdir()
        self.runtime_dir = self.home / "runtime" if runtime_dir else None
        self.user = user
        self.as_user = {}
        if user is not None:
            group = __import__("pwd").getpwuid(user).pw_gid
            self.as_user = {"user": user, "group": group, "extra_groups": []}
            os.chmod(self.root, 0o755)
            for path in [self.root, *self.root.rglob("*")]:
                os.chown(path, user, group)
        # Any program of the session, whoever runs it, leaves its crash report here.
        os.chmod(self.crash_dir, 0o1777)
        self.env = {}

    def reachable(self, path):
        """`path` (a file of the checkout or build tree) as the session's user can read it."""
        return Path(path) if self.user is None else staged_for_everyone(path)

    @property
    def socket_path(self):
        """Where the shell of this session listens for a second copy."""
        if self.runtime_dir is None:
            return SOCKET_PATH
        return str(self.runtime_dir / "com.dorvatak.app" / "si.sock")

    def __enter__(self):
        become_subreaper()
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 f"{self.width}x{self.height}x24", "-nolisten", "tcp", "+extension", "RANDR"],
                                pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        check(display, "Xvfb did not start")
        self.display = ":" + display
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "DISPLAY": self.display,
            "XDG_CONFIG_HOME": str(self.home / "config"),
            "XDG_DATA_HOME": str(self.home / "data"),
            "XDG_CACHE_HOME": str(self.home / "cache"),
            "XDG_RUNTIME_DIR": str(self.home / "runtime"),
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
        }
        if self.runtime_dir is None:
            del self.env["XDG_RUNTIME_DIR"]
        bus_config = ["--session"]
        if self.bus_services is not None:
            config_path = self.root / "session-bus.conf"
            config_path.write_text(
                "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                + "".join(f"<servicedir>{d}</servicedir>" for d in self.bus_services)
                + '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>')
            if self.as_user:
                os.chown(config_path, self.as_user["user"], self.as_user["group"])
            bus_config = [f"--config-file={config_path}"]
        bus = subprocess.Popen(["dbus-daemon", *bus_config, "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self.env,
                               **self.as_user)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        self.start_sound_server()
        # The server answers before anything else connects to it; on a loaded machine the
        # window manager can otherwise race it and give up.
        wait_until(lambda: run("xprop", "-root", "-display", self.display, check_status=False,
                               env=self.env).returncode == 0 or xvfb.poll() is not None, 20, what="the X server")
        check(xvfb.poll() is None, "Xvfb exited")
        for attempt in range(3):
            log_path = self.root / f"openbox-{attempt}.log"
            self.wm_log_path = log_path
            self.wm_log = open(log_path, "w")
            wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=self.wm_log, stderr=self.wm_log)
            self.processes.append(wm)
            managed = lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_status=False,
                                                 env=self.env).stdout
            wait_until(lambda: wm.poll() is not None or managed(), 20, what="the window manager")
            if wm.poll() is None:
                self.catch_crashes()
                return self
        raise TestFailure(f"openbox did not start: {log_path.read_text()!r}")

    def catch_crashes(self):
        """From here on, what the session starts (the shells and their web processes, helpers,
        tools) has the crash catcher preloaded: the desktop itself (X server, window manager,
        bus, sound server) is not this project's to judge."""
        self.env["DORVATAK_CRASH_DIR"] = str(self.crash_dir)
        if CRASH_CATCHER and os.path.isfile(CRASH_CATCHER):
            catcher = CRASH_CATCHER if self.user is None else str(staged_for_everyone(CRASH_CATCHER))
            self.env["LD_PRELOAD"] = catcher

    def start_sound_server(self):
        """A PulseAudio server whose only output is a null sink and only input a null source,
        as a desktop session has a sound server: without one the engine's audio sink fails and
        media elements report that they cannot play, and the page finds no microphone. What
        reaches the sink can be recorded from its monitor."""
        socket_path = self.home / "runtime" / "pulse" / "native"
        socket_path.parent.mkdir(mode=0o700, exist_ok=True)
        if self.as_user:
            os.chown(socket_path.parent, self.as_user["user"], self.as_user["group"])
        self.env["PULSE_SERVER"] = f"unix:{socket_path}"
        self.sound_log = open(self.root / "pulseaudio.log", "w")
        sound = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--log-target=stderr",
             f"--load=module-null-sink sink_name={SOUND_SINK}",
             # A silent microphone, so that the page has a capture device to ask for.
             f"--load=module-null-source source_name={SOUND_SOURCE}",
             f"--load=module-native-protocol-unix socket={socket_path} auth-anonymous=1"],
            env=self.env, stdout=self.sound_log, stderr=self.sound_log, **self.as_user)
        self.processes.append(sound)
        wait_until(lambda: sound.poll() is not None
                   or run("pactl", "info", check_status=False, env=self.env, **self.as_user).returncode == 0,
                   20, what="the sound server")
        check(sound.poll() is None, f"pulseaudio exited: {(self.root / 'pulseaudio.log').read_text()!r}")

    def record_sound(self, path):
        """Starts recording what reaches the null sink, as raw 16-bit stereo at 44.1 kHz;
        stop the returned process to end the recording."""
        recorder = subprocess.Popen(
            ["parec", f"--device={SOUND_SINK}.monitor", "--format=s16le", "--channels=2", "--rate=44100",
             "--raw", str(path)], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(recorder)
        # What plays before the recorder is connected is lost: wait until the server lists it.
        wait_until(lambda: recorder.poll() is not None or run(
            "pactl", "list", "short", "source-outputs", check_status=False, env=self.env,
            **self.as_user).stdout.strip(), 20, what="the recorder to connect")
        check(recorder.poll() is None, f"parec exited: {recorder.returncode}")
        return recorder

    def __exit__(self, exc_type, exc, traceback):
        for shell in self.shells:
            if shell.poll() is None:
                shell.kill()
                shell.wait()
        self.wait_for_engine_processes()
        problems = self.unsent_shell_deaths()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        problems += self.crash_reports()
        shutil.rmtree(self.root, ignore_errors=True)
        if problems:
            text = "\n".join(problems)
            if exc_type is None:
                raise TestFailure(text)
            # The case failed already; its own failure is the one to report, with this beside it.
            print(text, file=sys.stderr)
        return False

    def processes_of_the_session(self):
        """Running processes started with this session's crash directory in their environment,
        other than those the session started itself: the shells' web and network processes, a
        copy that a launcher started."""
        marker = f"DORVATAK_CRASH_DIR={self.crash_dir}".encode()
        own = {os.getpid(), *(p.pid for p in self.processes)}
        parents, marked = {}, []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                parents[int(entry.name)] = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
                if marker in (entry / "environ").read_bytes().split(b"\0"):
                    marked.append(int(entry.name))
            except (OSError, IndexError, ValueError):
                pass  # gone, or another user's that this test may not read

        def started_by_the_session(pid):
            # A helper's own children (a helper browser's web processes) end with the helper.
            for _ in range(64):
                if pid in own:
                    return True
                if pid not in parents:
                    return False
                pid = parents[pid]
            return False

        return [pid for pid in marked if not started_by_the_session(pid)]

    def wait_for_engine_processes(self):
        """Until the processes the shells left (the engine's, above all) have ended, so that a
        crash on their way out is seen; one that is writing its crash report gets the time it
        needs. What is still running then is ended."""
        deadline = time.monotonic() + ENGINE_EXIT_SECONDS
        while True:
            left = self.processes_of_the_session()
            if not left:
                return
            writing = any("--- end" not in report.read_text(errors="replace") for report in self.crash_dir.glob("*.crash"))
            if time.monotonic() > deadline + (100 if writing else 0):
                break
            time.sleep(0.1)
        for pid in left:
            try:
                send_signal(pid, signal.SIGKILL)
            except OSError:
                pass

    def unsent_shell_deaths(self):
        problems = []
        for shell in self.shells:
            status = shell.returncode
            if status is not None and status < 0 and not signal_was_sent(shell.pid, -status):
                problems.append(f"the shell (pid {shell.pid}) died of {signal_name(-status)}, which the case did not "
                                f"send")
        return problems

    def crash_reports(self):
        """A line and the report for every process of the session that died of a fatal signal
        that no one sent on purpose."""
        problems = []
        for report in sorted(self.crash_dir.glob("*.crash")):
            text = report.read_text(errors="replace")
            header = text.split("\n", 1)[0].split()
            try:
                pid, number = int(header[1]), int(header[5])
            except (IndexError, ValueError):
                pid, number = 0, 0
            if pid and signal_was_sent(pid, number):
                continue
            lines = text.splitlines()
            if len(lines) > 200:
                lines = lines[:200] + [f"... ({len(lines) - 200} more lines)"]
            problems.append(f"a process of the session died of {signal_name(number)}:\n" + "\n".join(lines))
        return problems

    # The shell -------------------------------------------------------------------------
    def launch(self, extra_env=None, args=(), env=None):
        environment = dict(env if env is not None else self.env)
        environment.update(extra_env or {})
        # Another user's copy starts from a copy of the shell that user can reach, in that
        # user's home: the checkout may lie where only its owner may enter.
        program, directory = (SHELL, None) if self.user is None else (str(shell_for_everyone()), self.home)
        shell = subprocess.Popen([program, *args], env=environment, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, cwd=directory, **self.as_user)
        self.shells.append(shell)
        return shell

    def state_file(self):
        return self.home / "config" / "com.dorvatak.app" / ".window-state.json"

    def preferences_file(self):
        return self.home / "config" / "com.dorvatak.app" / "preferences.json"

    def x(self, *args, check_status=True):
        # The window-manager tools walk every client window; one that goes in the middle
        # of the walk (a launch's feedback window, a second copy's) fails the whole call
        # with BadWindow, though the window the call was about is there.
        for _ in range(3):
            result = run(*args, env=self.env, check_status=False, **self.as_user)
            if result.returncode == 0 or "BadWindow" not in result.stderr:
                break
            time.sleep(0.2)
        if check_status and result.returncode != 0:
            raise TestFailure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
        return result

    # The first start on a freshly installed system is slow (the engine's libraries and
    # caches are cold), so a window gets a minute to appear.
    def find_window(self, title="DorvaTak", timeout=60.0, visible=True):
        def search():
            args = ["xdotool", "search"]
            if visible:
                args.append("--onlyvisible")
            result = self.x(*args, "--name", f"^{title}$", check_status=False)
            ids = result.stdout.split()
            return ids[0] if ids else None
        try:
            return wait_until(search, timeout, what=f"window {title!r}")
        except TestFailure as failure:
            raise TestFailure(f"{failure}; {self.describe_shells()}") from None

    def describe_shells(self):
        """What became of the shells this session launched, for a failure message: a window
        that never comes is a crash, an early exit or a hang, and each reads differently."""
        states = []
        for shell in self.shells:
            if shell.poll() is None:
                states.append(f"shell {shell.pid} still running ({self.describe_running(shell.pid)})")
            else:
                _, err = shell.communicate()
                states.append(f"shell {shell.pid} exited with {shell.returncode}: {err[-2000:]!r}")
        return "; ".join(states) or "no shell launched"

    def wm_log_text(self):
        try:
            return self.wm_log_path.read_text()[-2000:] if self.wm_log_path else ""
        except OSError:
            return ""

    def describe_running(self, pid):
        """Where a running shell waits: each thread's name and kernel wait channel, its child
        processes, and whether it has a window at all, shown or not."""
        def read(path):
            try:
                return Path(path).read_text().strip()
            except OSError:
                return "?"
        threads = []
        for task in sorted(Path(f"/proc/{pid}/task").glob("*")):
            threads.append(f"{read(task / 'comm')}:{read(task / 'wchan')}")
        children = read(f"/proc/{pid}/task/{pid}/children").split()
        child_names = [read(f"/proc/{child}/comm") for child in children]
        hidden = self.window_ids(visible=False)
        states = [self.x("xprop", "-id", window, "WM_STATE", "_NET_WM_DESKTOP", check_status=False).stdout.strip()
                  for window in hidden]
        wm = [f"{p.pid}:{'running ' + read(f'/proc/{p.pid}/wchan') if p.poll() is None else p.returncode}"
              for p in self.processes if p.args and "openbox" in str(p.args[0])]
        return (f"threads {' '.join(threads)}; children {' '.join(child_names) or 'none'}; "
                f"windows of that name, shown or not: {len(hidden)} {states}; window manager {wm}")

    def window_ids(self, title="DorvaTak", visible=True):
        args = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", f"^{title}$"]
        return self.x(*args, check_status=False).stdout.split()

    def geometry(self, window):
        """The client area's absolute position and size, and the frame's outer position."""
        info = self.x("xwininfo", "-id", window).stdout
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height", "Map State"):
                if line.startswith(key + ":"):
                    values[key] = line.split(":", 1)[1].strip()
        extents = self.frame_extents(window)
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        return {
            "x": x, "y": y, "width": int(values["Width"]), "height": int(values["Height"]),
            "outer_x": x - extents[0], "outer_y": y - extents[2], "mapped": values["Map State"] == "IsViewable",
        }

    def frame_extents(self, window):
        out = self.x("xprop", "-id", window, "_NET_FRAME_EXTENTS", check_status=False).stdout
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in out.split("=", 1)[1].split(","))

    def active_window(self):
        return self.x("xdotool", "getactivewindow", check_status=False).stdout.strip()

    def is_mapped(self, window):
        return "IsViewable" in self.x("xwininfo", "-id", window, check_status=False).stdout

    def reserve_panel(self, left=0, right=0, top=0, bottom=0):
        """Panels along the edges of the screen: the work area shrinks by that much."""
        panel = subprocess.Popen(["xmessage", "-geometry", "40x20+0+0", "-title", "panel", "panel"], env=self.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(panel)
        window = self.find_window("panel")
        h, w = self.height, self.width
        strut = f"{left},{right},{top},{bottom},0,{h},0,{h},0,{w},0,{w}"
        self.x("xprop", "-id", window, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set", "_NET_WM_STRUT_PARTIAL", strut)
        self.x("xprop", "-id", window, "-f", "_NET_WM_STRUT", "32c", "-set", "_NET_WM_STRUT",
               f"{left},{right},{top},{bottom}")
        area = (left, top, w - left - right, h - top - bottom)
        expected = ", ".join(str(v) for v in area)
        wait_until(lambda: expected in self.x("xprop", "-root", "_NET_WORKAREA").stdout, 10, what="the work area")
        return area

    def screenshot(self, path):
        self.x("import", "-window", "root", str(path))
        return path

    def pixel(self, png, x, y):
        out = run("convert", str(png), "-format", f"%[hex:p{{{x},{y}}}]", "info:").stdout.strip()
        return out[:6].upper()

    # Desktop services on the session bus ---------------------------------------------------

    def wait_for_placeholder(self, window, timeout=30.0):
        """Until the shell's own page is on screen in `window` (its background at a corner).
        WebKit's inspector server can crash the shell when a client connects while the page
        is still moving to the placeholder's web process, so inspector clients wait for this."""
        g = self.geometry(window)
        return wait_until(lambda: self.pixel(self.screenshot(self.root / "placeholder.png"), g["x"] + 20, g["y"] + 20)
                          == PLACEHOLDER_BACKGROUND, timeout, 0.3, what="the placeholder on screen")
    def install_recording_browser(self):
        """A desktop application registered as the session's default handler of web
        addresses, mailto: and folders, which writes every URI it is started with to a file:
        what the shell hands to the desktop. Returns the log path."""
        log = self.root / "handed-to-desktop.log"
        log.touch()
        applications = self.home / "data" / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        types = ["x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto", "inode/directory"]
        (applications / "recording-browser.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recording browser\n"
            f"Exec={sys.executable} {self.reachable(HERE / 'helpers' / 'recording_browser.py')} {log} %u\n"
            f"MimeType={';'.join(types)};\nNoDisplay=true\n")
        (self.home / "config" / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"{t}=recording-browser.desktop\n" for t in types))
        return log

    def watch_launch_feedback(self):
        """The startup notification messages on the root window, as a dock reads them: a list
        that fills as they come."""
        monitor = self.start_helper("startup_info_monitor.py")
        check(monitor.stdout.readline().strip() == "watching", "the startup notification monitor did not start")
        messages = []

        def read():
            for line in monitor.stdout:
                messages.append(line.strip())
        threading.Thread(target=read, daemon=True).start()
        return messages

    def start_helper(self, script, *args, bus_name=None):
        """Starts a program of helpers/ in the session; with `bus_name`, waits until it owns that name."""
        process = subprocess.Popen([sys.executable, "-u", str(self.reachable(HERE / "helpers" / script)), *args],
                                   env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **self.as_user)
        self.processes.append(process)
        if bus_name:
            wait_until(lambda: self.bus_name_owned(bus_name) or process.poll() is not None, 15,
                       what=f"{bus_name} on the session bus")
            if process.poll() is not None:
                raise TestFailure(f"{script} ended: {process.stderr.read()!r}")
        return process

    def bus_name_owned(self, name):
        out = self.x("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.NameHasOwner", f"string:{name}", check_status=False).stdout
        return "boolean true" in out

    def start_tray_watcher(self):
        """A StatusNotifierWatcher, as a panel that shows status notifier items runs one."""
        return self.start_helper("status_notifier_watcher.py", bus_name="org.kde.StatusNotifierWatcher")

    def wait_for_status_icon(self, timeout=15.0):
        """Until the shell's status icon is on the watcher and has asked whether a panel shows
        it: from then on the shell knows that its icon offers a way back to the window."""
        def answered():
            out = self.x("dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                         "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                         "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems",
                         check_status=False).stdout
            owners = [line.split('"')[1].split("/", 1)[0] for line in out.splitlines() if '"' in line]
            asked = self.x("dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                           "/StatusNotifierWatcher", "org.dorvatak.Test.HostQueries", check_status=False).stdout
            return [owner for owner in owners if f'"{owner}"' in asked]
        return wait_until(answered, timeout, what="the status icon to hear that a panel shows it")

    def start_notification_server(self, *options, log_name="notifications.jsonl"):
        """A notification server that records every notification; returns (process, log path).
        `options` are the helper's own (--no-actions, --name NAME)."""
        log = self.root / log_name
        log.touch()
        return self.start_helper("notification_server.py", str(log), *options,
                                 bus_name="org.freedesktop.Notifications"), log


def start_with_app(session, server=None, pages=None, window_timeout=60.0, **launch):
    """Starts the loopback application (or uses `server`) and the shell, and waits for the
    application's page to load; returns (server, shell, window)."""
    server = server or AppServer(pages=pages).start()
    shell = session.launch(**launch)
    window = session.find_window(timeout=window_timeout)
    server.wait_loaded()
    return server, shell, window


def invoke(page, command, args="{}"):
    """Invokes `command` from the page (anything with `evaluate`, such as the AppServer);
    returns ['ok', value] or ['err', reason]."""
    return page.evaluate(
        f"return await window.dorvatak.invoke({json.dumps(command)}, {args}).then(v => ['ok', v], e => ['err', e]);")


def terminate(shell, timeout=15.0):
    shell.send_signal(signal.SIGTERM)
    try:
        out, err = shell.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        shell.kill()
        raise TestFailure("the shell did not exit on SIGTERM")
    return shell.returncode, out, err


def main(module_globals):
    """Runs the case named on the command line from the calling test module."""
    name = sys.argv[1]
    case = module_globals.get("case_" + name)
    if case is None:
        print(f"no case {name}", file=sys.stderr)
        sys.exit(2)
    try:
        case()
    except TestFailure as failure:
        for line in reap_orphans():
            print(line, file=sys.stderr)
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        sys.exit(1)
    problems = reap_orphans()
    if problems:
        print(f"FAIL {name}: " + "; ".join(problems), file=sys.stderr)
        sys.exit(1)
    print(f"ok {name}")
