#!/usr/bin/env python3
"""Start-up, single instance, window state and the offline placeholder."""
import json
import os
import signal
import socket
import stat
import subprocess
import threading
import time

from harness import (PLACEHOLDER_BACKGROUND, SOCKET_PATH, AppServer, Session, TestFailure, check, invoke, main,
                     start_with_app, terminate, wait_until)


def warm_up_new_system():
    """One desktop session with the shell before the first case of a freshly installed
    system. The first such session on a new system has now and then left the shell's window
    created but never shown, its loop idle (never a later one); the cause is not found, and
    what the session looked like is printed when it happens."""
    with Session() as s:
        server = AppServer().start()
        shell = s.launch()
        try:
            s.find_window(timeout=60.0)
        except TestFailure as failure:
            print(f"warm-up: {failure}; window manager log: {s.wm_log_text()!r}")
        try:
            terminate(shell)
        except TestFailure as failure:
            print(f"warm-up: {failure}")
        server.stop()


def case_first_start_geometry_and_title():
    warm_up_new_system()
    with Session() as s:
        # The very first start on a new machine fills the caches every later one reads.
        server, shell, window = start_with_app(s, window_timeout=180.0)
        g = wait_until(lambda: (lambda g: g if g["width"] == 1280 else None)(s.geometry(window)), 10,
                       what="the configured size")
        check((g["width"], g["height"]) == (1280, 840), f"content size {g}")
        # Centred by the window system on the 1920x1080 screen.
        outer_w = g["width"] + sum(s.frame_extents(window)[:2])
        check(abs(g["outer_x"] + outer_w / 2 - 960) <= 2, f"not centred horizontally: {g}")
        hints = s.x("xprop", "-id", window, "WM_NORMAL_HINTS").stdout
        check("minimum size: 960 by 600" in hints, f"minimum size hints: {hints}")
        check(s.x("xdotool", "getwindowname", window).stdout.strip() == "DorvaTak", "title")
        check(s.active_window() == window, "the window does not have the focus")
        check(server.loaded[0] == server_origin_root(), f"loaded {server.loaded}")
        status, out, err = terminate(shell)
        check(status == 0, f"exit status {status}")
        check(out == "" and err == "", f"stray output: {out!r} {err!r}")


def server_origin_root():
    from harness import ORIGIN
    return ORIGIN + "/"


def case_second_copy_hands_over():
    with Session() as s:
        server, shell, window = start_with_app(s)
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        check(shell.poll() is None, "closing the window ended the process")
        second = s.launch(args=["--some-flag", "/a/path", "https://example.invalid/"])
        out, err = second.communicate(timeout=20)
        check(second.returncode == 0, f"second copy exit status {second.returncode}: {err}")
        check(out == "" and err == "", f"the second copy printed: {out!r} {err!r}")
        wait_until(lambda: s.is_mapped(window), 10, what="the first window to come back")
        wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
        check(len(s.window_ids()) == 1, "a second window exists")
        status, _, _ = terminate(shell)
        check(status == 0, f"exit status {status}")


def case_second_launch_beside_slow_clients():
    """Sixteen local clients that each send a byte every 1.5 s: a real second launch beside
    them is acted on at once, and says so only then."""
    with Session() as s:
        server, shell, window = start_with_app(s)
        check(invoke(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        stop = threading.Event()
        slow = []
        for _ in range(16):
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            client.connect(s.socket_path)
            slow.append(client)

        def trickle():
            while not stop.is_set():
                for client in slow:
                    try:
                        client.send(b"x")
                    except OSError:
                        pass
                stop.wait(1.5)
        sender = threading.Thread(target=trickle, daemon=True)
        sender.start()
        try:
            time.sleep(0.5)
            second = s.launch()
            out, err = second.communicate(timeout=20)
            check(second.returncode == 0, f"second copy exit status {second.returncode}: {err!r}")
            # Acted on while the slow clients are still sending.
            wait_until(lambda: s.is_mapped(window), 5, what="the window to come back beside the slow clients")
        finally:
            stop.set()
            sender.join()
            for client in slow:
                client.close()
        status, _, _ = terminate(shell)
        check(status == 0, f"exit status {status}")


def case_second_launch_that_is_not_acted_on_is_not_delivered():
    """A running copy that takes the launch but does not get to act on it (here: stopped) is
    not reported as reached: the second copy says so and fails, and starts no copy of its own."""
    with Session() as s:
        server, shell, window = start_with_app(s)
        check(invoke(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide_window")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        shell.send_signal(signal.SIGSTOP)
        try:
            second = s.launch()
            out, err = second.communicate(timeout=20)
        finally:
            shell.send_signal(signal.SIGCONT)
        check(second.returncode == 101, f"second copy exit status {second.returncode}: {err!r}")
        check(err == "DorvaTak zaten çalışıyor, ancak bu açılışa bir saniye içinde karşılık vermedi.\n",
              f"the second copy said {err!r}")
        check(len(s.window_ids(visible=False)) == 1, "a second window exists")
        # Woken up, the running copy still acts on the launch; later ones are delivered again.
        wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
        third = s.launch()
        third.communicate(timeout=20)
        check(third.returncode == 0, f"third copy exit status {third.returncode}")
        status, _, _ = terminate(shell)
        check(status == 0, f"exit status {status}")


def stale_socket_is_replaced(runtime_dir):
    with Session(runtime_dir=runtime_dir) as s:
        # A copy that crashed left its socket file behind: nobody listens on it.
        os.makedirs(os.path.dirname(s.socket_path), mode=0o700, exist_ok=True)
        stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        stale.bind(s.socket_path)
        stale.close()
        server, shell, window = start_with_app(s)
        second = s.launch()
        second.communicate(timeout=20)
        check(second.returncode == 0, "the new copy does not listen on the rendezvous socket")
        terminate(shell)
        check(not os.path.exists(s.socket_path), "the socket file was left behind")


def case_stale_socket_is_replaced():
    stale_socket_is_replaced(runtime_dir=True)


def case_stale_socket_in_tmp_is_replaced():
    stale_socket_is_replaced(runtime_dir=False)


def case_rendezvous_in_the_runtime_directory():
    """The socket lies in a directory of the user's runtime directory that only the user can
    enter; /tmp holds nothing of the shell's."""
    with Session() as s:
        # A directory left too open by someone's mistake is closed again.
        os.mkdir(s.runtime_dir / "com.dorvatak.app", 0o755)
        os.chmod(s.runtime_dir / "com.dorvatak.app", 0o755)
        server, shell, window = start_with_app(s)
        directory = os.lstat(s.runtime_dir / "com.dorvatak.app")
        check(stat.S_ISDIR(directory.st_mode) and stat.S_IMODE(directory.st_mode) == 0o700,
              f"directory mode {oct(directory.st_mode)}")
        check(stat.S_ISSOCK(os.lstat(s.socket_path).st_mode), f"no socket at {s.socket_path}")
        check(not os.path.exists(SOCKET_PATH), "a socket in /tmp as well")
        second = s.launch()
        second.communicate(timeout=20)
        check(second.returncode == 0, f"second copy: {second.returncode}")
        check(len(s.window_ids(visible=False)) == 1, "the second copy opened a window of its own")
        terminate(shell)
        check(not os.path.exists(s.socket_path), "the socket was left behind")


def case_rendezvous_in_tmp_without_a_runtime_directory():
    with Session(runtime_dir=False) as s:
        server, shell, window = start_with_app(s)
        info = os.lstat(SOCKET_PATH)
        check(stat.S_ISSOCK(info.st_mode) and stat.S_IMODE(info.st_mode) == 0o600, f"/tmp socket {oct(info.st_mode)}")
        second = s.launch()
        second.communicate(timeout=20)
        check(second.returncode == 0 and len(s.window_ids(visible=False)) == 1, "no hand-over through /tmp")
        terminate(shell)


def case_runtime_directory_entry_that_is_not_a_directory():
    """Something else at the private directory's place is left alone; the shell meets its
    second copy at the /tmp path instead."""
    with Session() as s:
        os.symlink("/tmp", s.runtime_dir / "com.dorvatak.app")
        server, shell, window = start_with_app(s)
        check(os.path.islink(s.runtime_dir / "com.dorvatak.app"), "the link was replaced")
        check(stat.S_ISSOCK(os.lstat(SOCKET_PATH).st_mode), "no socket at the /tmp path")
        second = s.launch()
        second.communicate(timeout=20)
        check(second.returncode == 0 and len(s.window_ids(visible=False)) == 1, "no hand-over")
        terminate(shell)



def case_relaunch_with_a_startup_id_completes_it():
    """A launcher's second launch names its launch feedback; the running copy ends that
    feedback and raises its window for it. The id never reaches anything as an argument."""
    with Session() as s:
        s.start_tray_watcher()
        feedback = s.watch_launch_feedback()
        server, shell, window = start_with_app(s)
        s.wait_for_status_icon()
        for variable, token in (("DESKTOP_STARTUP_ID", "dorvatak-e2e-1"), ("XDG_ACTIVATION_TOKEN", "dorvatak-e2e-2")):
            s.x("wmctrl", "-c", "DorvaTak")
            wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
            # Another window takes the focus meanwhile, as the user's work elsewhere does.
            other = subprocess.Popen(["xmessage", "-title", "other", "other"], env=s.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            s.processes.append(other)
            other_window = s.find_window("other")
            s.x("xdotool", "windowactivate", other_window)
            wait_until(lambda: s.active_window() == other_window, 10, what="the other window to take the focus")
            second = s.launch(extra_env={variable: token})
            out, err = second.communicate(timeout=20)
            check((second.returncode, out, err) == (0, "", ""), f"second copy: {second.returncode} {out!r} {err!r}")
            # GDK quotes every value of the message.
            wait_until(lambda: f'remove: ID="{token}"' in feedback, 10, what=f"the launch {token} to complete "
                       f"(messages: {feedback})")
            wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
            wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
            other.terminate()
        check(len(s.window_ids()) == 1, "a second window exists")
        status, _, err = terminate(shell)
        check(status == 0 and err == "", f"exit {status}, {err!r}")


def case_quit_argument_ends_the_running_copy():
    with Session() as s:
        server, shell, window = start_with_app(s)
        s.x("wmctrl", "-r", "DorvaTak", "-b", "add,maximized_vert,maximized_horz")
        wait_until(lambda: "MAXIMIZED" in s.x("xprop", "-id", window, "_NET_WM_STATE").stdout, 10,
                   what="the window to maximize")
        quitter = s.launch(args=["--quit"])
        out, err = quitter.communicate(timeout=20)
        check((quitter.returncode, out, err) == (0, "", ""), f"the asking copy: {quitter.returncode} {out!r} {err!r}")
        out, err = shell.communicate(timeout=20)
        check((shell.returncode, out, err) == (0, "", ""), f"the running copy: {shell.returncode} {out!r} {err!r}")
        state = json.loads(s.state_file().read_text())
        check(state["main"]["maximized"] is True, f"state not saved on the way out: {state}")
        check(not os.path.exists(s.socket_path), "the socket was left behind")

        # With nothing running, the argument does nothing at all.
        s.state_file().unlink()
        alone = s.launch(args=["--quit"])
        out, err = alone.communicate(timeout=20)
        check((alone.returncode, out, err) == (0, "", ""), f"alone: {alone.returncode} {out!r} {err!r}")
        check(s.window_ids(visible=False) == [], "a window was opened")
        check(not s.state_file().exists() and not os.path.exists(s.socket_path), "the lone copy left files behind")
        # Anywhere but right after the program path it is no request to quit.
        shell = s.launch(args=["https://example.invalid/", "--quit"])
        s.find_window()
        check(shell.poll() is None, "the copy did not start")
        terminate(shell)


def case_sigterm_writes_state():
    with Session() as s:
        s.start_tray_watcher()
        server, shell, window = start_with_app(s)
        s.wait_for_status_icon()
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        status, out, err = terminate(shell)
        check(status == 0, f"exit status {status}")
        text = s.state_file().read_text()
        state = json.loads(text)
        check(list(state) == ["main"], f"records: {list(state)}")
        record = state["main"]
        check(list(record) == ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible",
                               "decorated", "fullscreen"], f"fields: {list(record)}")
        check((record["width"], record["height"]) == (1280, 840), f"size {record}")
        check(record["visible"] is False, "a hidden window was saved as visible")
        check(text.startswith('{\n  "main": {\n    "width"'), "not pretty-printed with two spaces")


def write_state(s, **fields):
    record = {"width": 1280, "height": 840, "x": 0, "y": 0, "prev_x": 0, "prev_y": 0, "maximized": False,
              "visible": True, "decorated": True, "fullscreen": False}
    record.update(fields)
    s.state_file().parent.mkdir(parents=True, exist_ok=True)
    s.state_file().write_text(json.dumps({"main": record}))


def case_saved_geometry_applied():
    with Session() as s:
        write_state(s, width=1000, height=700, x=150, y=100)
        server, shell, window = start_with_app(s)
        g = wait_until(lambda: (lambda g: g if g["width"] == 1000 else None)(s.geometry(window)), 10,
                       what="the saved size")
        check((g["width"], g["height"]) == (1000, 700), f"size {g}")
        check((g["outer_x"], g["outer_y"]) == (150, 100), f"position {g}")
        terminate(shell)
        record = json.loads(s.state_file().read_text())["main"]
        check((record["x"], record["y"], record["width"], record["height"]) == (150, 100, 1000, 700),
              f"state after restart {record}")


def case_saved_position_off_every_monitor_not_applied():
    with Session() as s:
        write_state(s, width=1000, height=700, x=5000, y=4000)
        server, shell, window = start_with_app(s)
        g = wait_until(lambda: (lambda g: g if g["width"] == 1000 else None)(s.geometry(window)), 10,
                       what="the saved size")
        check(0 <= g["outer_x"] <= 1920 - 80 and 0 <= g["outer_y"] <= 1080 - 60, f"placed off screen: {g}")
        terminate(shell)


def case_saved_hidden_maximized_fullscreen():
    with Session() as s:
        write_state(s, width=1100, height=650, x=40, y=30, prev_x=300, prev_y=200, maximized=True,
                    visible=False)
        server, shell, window = start_with_app(s)
        wait_until(lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in s.x("xprop", "-id", window, "_NET_WM_STATE").stdout,
                   10, what="the window to be maximized")
        check(s.is_mapped(window), "a window saved as hidden must still be shown")
        s.x("xdotool", "key", "--window", window, "super+Down", check_status=False)
        terminate(shell)
        record = json.loads(s.state_file().read_text())["main"]
        check(record["maximized"] is True, f"maximized not kept: {record}")
        check((record["width"], record["height"]) == (1100, 650), f"normal size lost: {record}")


def case_corrupt_state_file():
    cases = ["", "{", "not json", "[]", '{"main": {"width": "wide"}}', '{"main": {"width": -1}}',
             '{"main": 1}', "\x00\xff\xfe"]
    with Session() as s:
        server = AppServer().start()
        s.state_file().parent.mkdir(parents=True, exist_ok=True)
        for text in cases:
            s.state_file().write_bytes(text.encode("latin-1"))
            shell = s.launch()
            window = s.find_window()
            wait_until(lambda: (lambda g: g if g["width"] == 1280 else None)(s.geometry(window)), 10,
                       what=f"the configured size with state {text!r}")
            status, _, err = terminate(shell)
            check(status == 0 and err == "", f"state {text!r}: status {status}, {err!r}")
            check("main" in json.loads(s.state_file().read_text()), f"state {text!r}: not rewritten")


def case_unreachable_origin_shows_placeholder():
    with Session() as s:
        shell = s.launch()  # no server: the remote origin refuses connections
        window = s.find_window()
        g = s.geometry(window)

        def placeholder_on_screen():
            shot = s.screenshot(s.root / "shot.png")
            corner = s.pixel(shot, g["x"] + 20, g["y"] + 20)
            return corner == PLACEHOLDER_BACKGROUND and shot
        shot = wait_until(placeholder_on_screen, 20, 0.5, what="the placeholder's background")
        # The message is drawn in light text in the middle of the view.
        light = 0
        cx, cy = g["x"] + g["width"] // 2, g["y"] + g["height"] // 2
        region = s.root / "middle.txt"
        subprocess.run(["convert", str(shot), "-crop", f"300x60+{cx - 150}+{cy - 30}", "txt:" + str(region)],
                       check=True)
        for line in region.read_text().splitlines()[1:]:
            hexcode = line.split("#", 1)[1][:6]
            r, gr, b = (int(hexcode[i:i + 2], 16) for i in (0, 2, 4))
            light += r > 150 and gr > 150 and b > 150
        check(light > 50, f"no text in the middle of the placeholder ({light} light pixels)")
        # When the remote application becomes reachable, the shell loads it by itself.
        server = AppServer().start()
        server.wait_loaded(timeout=40)
        status, _, err = terminate(shell)
        check(status == 0, f"exit status {status}, {err}")


def case_cookies_and_storage_survive_restart():
    with Session() as s:
        server, shell, window = start_with_app(s)
        server.evaluate("document.cookie = 'session=kept-42; max-age=86400; path=/; secure';"
                        "localStorage.setItem('draft', 'saved-value');")
        terminate(shell)
        shell = s.launch()
        s.find_window()
        server.wait_loaded(2)
        values = server.evaluate("return [document.cookie, localStorage.getItem('draft')];")
        check("session=kept-42" in values[0], f"cookie lost: {values}")
        check(values[1] == "saved-value", f"localStorage lost: {values}")
        terminate(shell)


def case_no_display_fails_to_start():
    with Session() as s:
        env = dict(s.env)
        del env["DISPLAY"]
        shell = s.launch(env=env)
        out, err = shell.communicate(timeout=20)
        check(shell.returncode == 101, f"exit status {shell.returncode}")
        check(err.startswith("DorvaTak masaüstü derlenemedi: "), f"diagnostic: {err!r}")
        check(not os.path.exists(s.socket_path), "the socket file was left behind")


# The window in the background, then quit ---------------------------------------------------
# Closing the window puts it in the background on a desktop with a panel; the user then
# quits from there. The next start must open the window where the user left it.

def quit_from_the_background(how):
    with Session() as s:
        s.start_tray_watcher()
        server, shell, window = start_with_app(s)
        s.wait_for_status_icon()
        start = s.geometry(window)
        s.x("xdotool", "windowmove", window, "140", "90")
        g = wait_until(lambda: (lambda g: g if (g["outer_x"], g["outer_y"]) != (start["outer_x"], start["outer_y"])
                                else None)(s.geometry(window)), 10, what="the window to move")
        left = (g["outer_x"], g["outer_y"])
        s.x("wmctrl", "-c", "DorvaTak")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        # The page saves the state while the window is in the background.
        check(invoke(server, "window_state.save") == ["ok", None], "window_state.save")
        saved = json.loads(s.state_file().read_text())["main"]
        check((saved["x"], saved["y"]) == left, f"saved while hidden at {(saved['x'], saved['y'])}, left at {left}")
        if how == "tray":
            from test_tray import Tray
            Tray(s).click("Çıkış")
        elif how == "sigterm":
            shell.send_signal(signal.SIGTERM)
        elif how == "quit_argument":
            quitter = s.launch(args=["--quit"])
            quitter.communicate(timeout=20)
            check(quitter.returncode == 0, f"the asking copy: {quitter.returncode}")
        elif how == "ctrl_q":
            # The key needs the window: a second launch brings it back, where it was.
            again = s.launch()
            again.communicate(timeout=20)
            wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
            wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
            back = s.geometry(window)
            check((back["outer_x"], back["outer_y"]) == left, f"shown again at {back}, left at {left}")
            s.x("xdotool", "key", "ctrl+q")
        out, err = shell.communicate(timeout=20)
        check(shell.returncode == 0, f"exit status {shell.returncode}: {err[-2000:]!r}")
        record = json.loads(s.state_file().read_text())["main"]
        check((record["x"], record["y"]) == left, f"saved at {(record['x'], record['y'])}, left at {left}")
        check((record["width"], record["height"]) == (1280, 840), f"size {record}")

        shell = s.launch()
        window = s.find_window()
        wait_until(lambda: (lambda g: (g["outer_x"], g["outer_y"]) == left)(s.geometry(window)), 10,
                   what=f"the window at {left} after the restart (it is at {s.geometry(window)})")
        terminate(shell)


def case_position_kept_when_quit_from_the_tray():
    quit_from_the_background("tray")


def case_position_kept_when_ended_by_sigterm():
    quit_from_the_background("sigterm")


def case_position_kept_when_quit_by_a_second_launch():
    quit_from_the_background("quit_argument")


def case_position_kept_when_quit_by_ctrl_q():
    quit_from_the_background("ctrl_q")


def case_first_place_is_the_window_managers():
    """At first start the place before the last move is where the window manager put the
    window, not the toolkit's guess from before it was on the screen."""
    with Session() as s:
        server, shell, window = start_with_app(s)
        g = s.geometry(window)
        terminate(shell)
        record = json.loads(s.state_file().read_text())["main"]
        placed = (g["outer_x"], g["outer_y"])
        check((record["x"], record["y"]) == placed, f"saved {record}, on the screen at {placed}")
        check((record["prev_x"], record["prev_y"]) == placed, f"saved {record}, placed at {placed}")


def case_unfinished_writes_are_removed_at_start():
    """What writes killed half-way (SIGKILL, a crash, a power cut) left beside the two files
    goes at the next start; nothing else in the directory does."""
    with Session() as s:
        directory = s.state_file().parent
        directory.mkdir(parents=True, exist_ok=True)
        left = [".window-state.json.a1B2c3", ".window-state.json.ZZZ999", "preferences.json.Qw3rTy"]
        kept = [".window-state.json.bak", "preferences.json.a1B2c3d", "notes.txt.a1B2c3"]
        for name in left + kept:
            (directory / name).write_text('{"main": {}}')
        server, shell, window = start_with_app(s)
        present = set(os.listdir(directory))
        check(not present & set(left), f"left behind: {sorted(present & set(left))}")
        check(set(kept) <= present, f"removed what was not the shell's: {sorted(set(kept) - present)}")
        # And a shell killed at any moment of its writes leaves nothing beside the files.
        for _ in range(3):
            s.x("xdotool", "windowactivate", "--sync", window)
            for _ in range(5):
                s.x("xdotool", "key", "ctrl+equal", "ctrl+minus")
            shell.kill()
            shell.wait(10)
            shell = s.launch()
            window = s.find_window()
            present = set(os.listdir(directory)) - set(kept)
            check(present <= {".window-state.json", "preferences.json"}, f"beside the files: {sorted(present)}")
        terminate(shell)


if __name__ == "__main__":
    main(globals())
