#!/usr/bin/env python3
"""Faults from outside: a kill in the middle of the exit, a full or read-only configuration
directory, damaged or foreign files at the rendezvous path, the remote application going away
and coming back, and the page's web process dying."""
import json
import os
import random
import signal
import socket
import subprocess
import time

from harness import (AppServer, Session, check, invoke as call, main, send_signal, start_with_app, terminate,
                     wait_until)


def record(**fields):
    r = {"width": 1100, "height": 700, "x": 100, "y": 80, "prev_x": 0, "prev_y": 0, "maximized": False,
         "visible": True, "decorated": True, "fullscreen": False}
    r.update(fields)
    return r


def valid_state(text):
    """The record of `main` in a state file's text, or None when the text is not such a file."""
    try:
        data = json.loads(text)
    except ValueError:
        return None
    if not isinstance(data, dict) or set(data) != {"main"} or not isinstance(data["main"], dict):
        return None
    fields = data["main"]
    if list(fields) != list(record()):
        return None
    return fields


def case_kill_during_exit_leaves_old_or_new_state():
    """SIGKILL lands anywhere in the exit, the state file write included: the file that is
    left is always the old one or the new one, whole."""
    rounds = 40
    with Session() as s:
        server = AppServer().start()
        s.state_file().parent.mkdir(parents=True, exist_ok=True)
        rng = random.Random(7)
        seen = {"old": 0, "new": 0}
        for i in range(rounds):
            old = json.dumps({"main": record(x=100 + i, y=80)}, indent=2) + "\n"
            s.state_file().write_text(old)
            shell = s.launch()
            window = s.find_window()
            wait_until(lambda: s.geometry(window)["outer_x"] == 100 + i, 10, what="the saved position")
            # The new state differs from the old one in the position.
            s.x("xdotool", "windowmove", window, str(300 + i), "200")
            wait_until(lambda: s.geometry(window)["outer_x"] == 300 + i, 10, what="the move")
            time.sleep(0.2)
            # The write follows SIGTERM within a few milliseconds; the kill is spread over
            # that stretch, so some rounds die before it, some after and some inside it.
            delay = (i % 20) * 0.0003 + rng.uniform(0.0, 0.0003)
            shell.send_signal(signal.SIGTERM)
            deadline = time.perf_counter() + delay
            while time.perf_counter() < deadline:
                pass
            shell.kill()
            shell.wait()
            text = s.state_file().read_text()
            fields = valid_state(text)
            check(fields is not None, f"round {i}: the state file is damaged: {text!r}")
            if text == old:
                seen["old"] += 1
            else:
                check(fields["x"] == 300 + i, f"round {i}: neither the old nor the new state: {fields}")
                seen["new"] += 1
        print(f"rounds: {rounds}, old file kept: {seen['old']}, new file written: {seen['new']}")
        # The delays cover both sides of the write; otherwise the loop proved nothing.
        check(seen["old"] > 0 and seen["new"] > 0, f"the kills all fell on one side of the write: {seen}")
        leftovers = [p.name for p in s.state_file().parent.iterdir() if p.name != s.state_file().name]
        print(f"temporary files left by killed writes: {len(leftovers)}")


def bind_read_only(path):
    subprocess.run(["mount", "--bind", str(path), str(path)], check=True)
    subprocess.run(["mount", "-o", "remount,bind,ro", str(path), str(path)], check=True)


def case_read_only_config_directory_at_exit():
    with Session() as s:
        directory = s.state_file().parent
        directory.mkdir(parents=True, exist_ok=True)
        old = json.dumps({"main": record()}, indent=2) + "\n"
        s.state_file().write_text(old)
        server, shell, window = start_with_app(s)
        bind_read_only(directory)
        try:
            s.x("xdotool", "windowmove", window, "400", "300")
            wait_until(lambda: s.geometry(window)["outer_x"] == 400, 10, what="the move")
            status, out, err = terminate(shell)
            check(status == 0, f"exit status {status}: {err}")
            check(s.state_file().read_text() == old, "the old state file changed")
            check(sorted(p.name for p in directory.iterdir()) == [".window-state.json"], "stray files")
        finally:
            subprocess.run(["umount", str(directory)], check=False)


def case_full_disk_at_exit():
    with Session() as s:
        directory = s.state_file().parent
        directory.mkdir(parents=True, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0700", "tmpfs", str(directory)], check=True)
        try:
            old = json.dumps({"main": record()}, indent=2) + "\n"
            s.state_file().write_text(old)
            filler = directory / "filler"
            fd = os.open(filler, os.O_WRONLY | os.O_CREAT, 0o600)
            try:
                while os.write(fd, b"\0" * 1024) > 0:
                    pass
            except OSError:
                pass
            os.close(fd)
            server, shell, window = start_with_app(s)
            s.x("xdotool", "windowmove", window, "400", "300")
            wait_until(lambda: s.geometry(window)["outer_x"] == 400, 10, what="the move")
            status, out, err = terminate(shell)
            check(status == 0, f"exit status {status}: {err}")
            check(s.state_file().read_text() == old, "the old state file changed on a full disk")
            check(sorted(p.name for p in directory.iterdir()) == [".window-state.json", "filler"], "stray files")
            # With room again, the next exit writes the new state.
            filler.unlink()
            server2, shell, window = start_with_app(s, server)
            s.x("xdotool", "windowmove", window, "420", "310")
            wait_until(lambda: s.geometry(window)["outer_x"] == 420, 10, what="the move")
            status, _, _ = terminate(shell)
            check(status == 0 and valid_state(s.state_file().read_text())["x"] == 420, "no state written with room")
        finally:
            subprocess.run(["umount", str(directory)], check=False)


def case_missing_config_directory_cannot_be_created():
    """The configuration directory's parent is read-only: nothing can be written, the exit
    still ends with status 0."""
    with Session() as s:
        parent = s.home / "config"
        bind_read_only(parent)
        try:
            server, shell, window = start_with_app(s)
            status, out, err = terminate(shell)
            check(status == 0, f"exit status {status}: {err}")
            check(not s.state_file().parent.exists(), "a directory appeared on a read-only file system")
        finally:
            subprocess.run(["umount", str(parent)], check=False)


def case_regular_file_at_socket_path():
    """A plain file of our own at the rendezvous path is a stale leftover like a dead socket:
    it is replaced, and a second copy then hands over as usual."""
    with Session() as s:
        os.mkdir(os.path.dirname(s.socket_path), 0o700)
        with open(s.socket_path, "w") as f:
            f.write("not a socket")
        server, shell, window = start_with_app(s)
        second = s.launch()
        second.communicate(timeout=20)
        check(second.returncode == 0, f"second copy: {second.returncode}")
        check(len(s.window_ids()) == 1, "the second copy opened a window of its own")
        terminate(shell)


def case_directory_at_socket_path():
    with Session() as s:
        os.makedirs(s.socket_path, 0o700)
        server, shell, window = start_with_app(s)
        check(shell.poll() is None, "the shell did not start")
        check(os.path.isdir(s.socket_path), "the directory was removed")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err}")
        check(os.path.isdir(s.socket_path), "the directory was removed at exit")


def track_connections(server, live):
    """Lets the test cut the server's open connections, as a real outage would."""
    base = server.httpd.RequestHandlerClass

    class Tracked(base):
        def setup(self):
            super().setup()
            live.add(self.connection)

        def finish(self):
            live.discard(self.connection)
            super().finish()

    server.httpd.RequestHandlerClass = Tracked


def go_down(server, live):
    server.stop()
    for connection in list(live):
        try:
            connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
    live.clear()


def send_raw(path, data, hold=0.0):
    """Connects to the rendezvous socket at `path` as a peer of our own user and sends `data`."""
    peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    peer.connect(path)
    try:
        peer.sendall(data)
        time.sleep(hold)
        peer.shutdown(socket.SHUT_WR)
    except OSError:
        pass  # the reader may give up on an oversized message before all of it is sent
    return peer


def case_garbage_on_the_rendezvous_socket():
    """Peers that send what no second copy sends: the running copy shows the window for none
    of them, stays up, and still takes a real hand-over while peers hold connections open."""
    with Session() as s:
        server, shell, window = start_with_app(s)
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        junk = [b"", b"no separator", b"\0", os.urandom(4096).replace(b"\0\0", b"\1\1"),
                b"x" * (2 * 1024 * 1024) + b"\0\0/usr/bin/dorvatak"]
        for data in junk:
            send_raw(s.socket_path, data).close()
        time.sleep(1.5)
        check(not s.is_mapped(window), "a peer without a hand-over showed the window")
        # Peers that connect and say nothing take every reader for a while; a real second
        # copy waits its turn and gets through.
        idle = [socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) for _ in range(12)]
        for peer in idle:
            peer.connect(s.socket_path)
        second = s.launch()
        second.communicate(timeout=30)
        check(second.returncode == 0, f"second copy: {second.returncode}")
        wait_until(lambda: s.is_mapped(window), 15, what="the window to come back")
        for peer in idle:
            peer.close()
        # Broken text inside a well-framed message is taken, as U+FFFD.
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        send_raw(s.socket_path, b"\xff\xfe/\0\0/usr/bin/dorvatak\0\xc3\x28").close()
        wait_until(lambda: s.is_mapped(window), 10, what="the window for a message with broken text")
        check(call(server, "clamp_window") == ["ok", None], "the shell stopped answering its page")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err}")


def case_remote_origin_goes_down_and_comes_back():
    with Session() as s:
        live = set()
        server = AppServer().start()
        track_connections(server, live)
        server, shell, window = start_with_app(s, server)
        check(call(server, "clamp_window") == ["ok", None], "bridge before the outage")
        # The outage while the page stays open: the page is not replaced, and when the
        # origin is back the same document goes on, bridge and all.
        go_down(server, live)
        time.sleep(3)
        server.start()
        track_connections(server, live)
        check(call(server, "clamp_window") == ["ok", None], "bridge after the outage")
        check(len(server.loaded) == 1, f"the page was reloaded: {server.loaded}")
        # Now the page reloads during the outage: the placeholder stands in, and the shell
        # brings the application back by itself when the origin answers again.
        server.evaluate("setTimeout(() => location.reload(), 1000);")
        go_down(server, live)
        s.wait_for_placeholder(window)
        server.start()
        track_connections(server, live)
        server.wait_loaded(2, timeout=60)
        check(call(server, "clamp_window") == ["ok", None], "bridge after the application came back")
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}: {err}")


def web_processes(shell_pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        if int(fields[1]) == shell_pid and name.startswith("WebKitWebProces"):
            found.append(int(entry))
    return found


def case_deepest_arguments_the_page_can_send():
    """The page's engine limits how deep a value it can turn into JSON; at that limit, as an
    event payload (which the shell copies and writes out again) and as a command argument,
    the shell answers and stays up."""
    with Session() as s:
        server, shell, window = start_with_app(s)
        got = server.evaluate("""
            const nest = (depth, object) => { let v = 0; for (let i = 0; i < depth; i++) v = object ? {k: v} : [v]; return v; };
            const fits = (depth, object) => { try { JSON.stringify(nest(depth, object)); return true; } catch (e) { return false; } };
            const out = {};
            for (const object of [false, true]) {
              let low = 1, high = 1 << 20;
              while (low + 1 < high) { const mid = (low + high) >> 1; if (fits(mid, object)) low = mid; else high = mid; }
              // A little under the limit: the bridge wraps the value once more, and calls
              // stringify a few frames further down the stack.
              low -= 64;
              const v = nest(low, object);
              let heard = 0;
              const un = await window.dorvatak.listen('deep', () => heard++);
              const emitted = await window.dorvatak.emit('deep', v).then(() => 'ok', e => String(e));
              await new Promise(r => setTimeout(r, 500));
              await un();
              const label = await window.dorvatak.invoke('hide_window', {label: v}).then(() => 'ok', e => String(e));
              out[object ? 'objects' : 'arrays'] = {depth: low, emitted, heard, label: label.slice(0, 100)};
            }
            return out;""", timeout=240)
        for kind, result in got.items():
            print(f"{kind}: depth {result['depth']}")
            check(result["emitted"] == "ok" and result["heard"] == 1, f"{kind}: {result}")
            check(result["label"].startswith("invalid args `label` for command `hide_window`: invalid type:"),
                  f"{kind}: {result}")
        check(shell.poll() is None and call(server, "clamp_window") == ["ok", None], "the shell did not survive")
        terminate(shell)


def case_web_process_crash_reloads_the_page():
    with Session() as s:
        server, shell, window = start_with_app(s)
        check(call(server, "clamp_window") == ["ok", None], "bridge before the crash")
        pids = wait_until(lambda: web_processes(shell.pid), 10, what="the web process")
        # Killed outright, as the kernel's out-of-memory killer or a fatal crash ends it (the
        # engine handles a SIGSEGV sent from outside itself).
        for crash in (1, 2):
            send_signal(pids[0], signal.SIGKILL)
            server.wait_loaded(1 + crash, timeout=30)
            check(call(server, "clamp_window") == ["ok", None], f"bridge after crash {crash}")
            # The new web process knows the desktop from its start.
            check(server.evaluate("return window.dorvatak.desktop && window.dorvatak.desktop.session;") == "x11",
                  f"the desktop's record after crash {crash}")
            check(s.is_mapped(window), "the window went away")
            pids = wait_until(lambda: [p for p in web_processes(shell.pid) if p not in pids], 10,
                              what="a new web process")
        status, out, err = terminate(shell)
        check(status == 0, f"exit status {status}")
        lines = [line for line in err.splitlines() if line]
        check(len(lines) == 2 and all("sayfa yeniden yükleniyor" in line for line in lines),
              f"standard error: {err!r}")


if __name__ == "__main__":
    main(globals())
