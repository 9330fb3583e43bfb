#!/usr/bin/env python3
"""The installed program: started from a staged install as a desktop starts it.

packaging/stage_install.cmake installs the build under DORVATAK_STAGE_DIR with the prefix
/usr, as the Debian package lays it out. The cases put that tree on PATH and XDG_DATA_DIRS,
so that the desktop entry, its icon and its Exec line are found the way an application menu
finds them, and start the installed binary, which must find its web-process extension in
its own lib directory.
"""
import configparser
import json
import os
import shutil
import signal
import subprocess
from pathlib import Path

from harness import AppServer, Session, check, invoke as call, main, send_signal, terminate, wait_until

STAGE = Path(os.environ.get("DORVATAK_STAGE_DIR", ""))
PREFIX = STAGE / "usr"
BINARY = PREFIX / "bin" / "dorvatak"
# What the front program on PATH becomes when no copy is running.
SHELL_PROGRAM = PREFIX / "lib" / "dorvatak" / "dorvatak-shell"
DESKTOP_ID = "com.dorvatak.app.desktop"
ENTRY = PREFIX / "share" / "applications" / DESKTOP_ID


def desktop_entry(group="Desktop Entry"):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys of a desktop entry are case-sensitive
    parser.read(ENTRY, encoding="utf-8")
    return parser[group]


def installed_env(s):
    check(BINARY.is_file(), f"no staged install at {STAGE} (packaging.staged_install sets it up)")
    env = dict(s.env)
    env["PATH"] = f"{PREFIX / 'bin'}:{env['PATH']}"
    env["XDG_DATA_DIRS"] = f"{PREFIX / 'share'}:/usr/share"
    return env


def wm_class(s, window):
    out = s.x("xprop", "-id", window, "WM_CLASS").stdout
    return tuple(part.strip().strip('"') for part in out.split("=", 1)[1].split(","))


def installed_processes(s):
    """Pids of the copies of the staged shell of this session.

    A copy that the launcher started is no child of the test; it is found through /proc,
    where other tests' copies run too. Their displays may have the same number (each test's
    X server has a /tmp and a network of its own), so a copy is known by its home directory.
    """
    pids = []
    home = f"HOME={s.home}".encode()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if os.readlink(entry / "exe") != str(SHELL_PROGRAM):
                continue
            if home in (entry / "environ").read_bytes().split(b"\0"):
                pids.append(int(entry.name))
        except OSError:
            pass
    return pids


# What the desktop resolves from the entry, asked through GLib and GTK themselves: the entry
# by its id on XDG_DATA_DIRS, its icon by name in the icon theme at each installed size.
LOOKUP = r"""
import json, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gio, Gtk
info = Gio.DesktopAppInfo.new("%s")
theme = Gtk.IconTheme.get_default()
icon = info.get_icon().to_string()
files = {}
for size, scale in ((32, 1), (128, 1), (128, 2)):
    found = theme.lookup_icon_for_scale(icon, size, scale, 0)
    files[f"{size}@{scale}"] = found.get_filename() if found else None
print(json.dumps({"file": info.get_filename(), "icon": icon, "files": files}))
""" % DESKTOP_ID


def case_installed_copy_matches_its_desktop_entry():
    with Session() as s:
        env = installed_env(s)
        entry = desktop_entry()
        lookup = json.loads(run_python(LOOKUP, env))
        check(lookup["file"] == str(ENTRY), f"the desktop finds another entry: {lookup['file']}")
        icons = PREFIX / "share" / "icons" / "hicolor"
        check(lookup["files"] == {"32@1": str(icons / "32x32/apps/com.dorvatak.app.png"),
                                  "128@1": str(icons / "128x128/apps/com.dorvatak.app.png"),
                                  "128@2": str(icons / "128x128@2/apps/com.dorvatak.app.png")},
              f"icon {lookup['icon']!r} resolves to {lookup['files']}")
        check(shutil.which(entry["Exec"].split()[0], path=env["PATH"]) == str(BINARY),
              f"Exec={entry['Exec']} does not start the installed binary")

        server = AppServer().start()
        shell = subprocess.Popen([str(BINARY)], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        s.shells.append(shell)
        window = s.find_window(entry["Name"])
        server.wait_loaded()
        # The bridge answers only if the installed binary found its web-process extension.
        check(call(server, "show_window", '{"label": "main"}') == ["ok", None], "the page has no bridge")
        # Docks group a window with the launcher whose StartupWMClass names the window's class,
        # and the desktop file's id is the application id.
        startup_class = entry["StartupWMClass"]
        check(wm_class(s, window) == (startup_class, startup_class), f"WM_CLASS {wm_class(s, window)}")
        check(DESKTOP_ID == startup_class + ".desktop", f"{DESKTOP_ID} is not named after {startup_class}")
        icon = s.x("xprop", "-id", window, "_NET_WM_ICON").stdout
        check("Icon (32 x 32)" in icon, "the window carries no 32x32 icon")
        status, out, err = terminate(shell)
        check((status, out, err) == (0, "", ""), f"exit {status}, output {out!r} {err!r}")


def run_python(code, env):
    result = subprocess.run(["/usr/bin/python3", "-c", code], env=env, capture_output=True, text=True, timeout=30)
    check(result.returncode == 0, f"lookup failed: {result.stderr}")
    return result.stdout


def launch_from_menu(s, env):
    """What an application menu does on a click: start the entry by its id."""
    # The started program inherits the launcher's output: a pipe would stay open until the
    # program ends, so the output goes to a file.
    log = s.root / "launcher.log"
    with open(log, "a") as output:
        status = subprocess.run(["gtk-launch", DESKTOP_ID], env=env, stdin=subprocess.DEVNULL, stdout=output,
                                stderr=output, timeout=30).returncode
    check(status == 0, f"gtk-launch failed: {log.read_text()}")



def startup_ids(messages, kind):
    ids = []
    for message in messages:
        if message.startswith(kind + ":"):
            ids += [part[3:].strip('"') for part in message.split(" ") if part.startswith("ID=")]
    return ids


def case_launching_from_the_menu_again_brings_the_window_forward():
    with Session() as s:
        env = installed_env(s)
        server = AppServer().start()
        feedback = s.watch_launch_feedback()
        launch_from_menu(s, env)
        pid = None
        try:
            window = s.find_window()
            server.wait_loaded()
            pids = wait_until(lambda: installed_processes(s), 10, what="the installed copy")
            check(len(pids) == 1, f"copies running: {pids}")
            pid = pids[0]

            s.x("wmctrl", "-c", "DorvaTak")
            wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
            check(installed_processes(s) == [pid], "closing the window ended the process")

            launch_from_menu(s, env)
            wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
            wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
            # The second copy hands over and ends; the first one keeps its one window.
            wait_until(lambda: installed_processes(s) == [pid], 10, what="the second copy to end")
            check(len(s.window_ids()) == 1, "a second window exists")
            # Each launch's feedback was started by the launcher and ended by the running copy,
            # the second one's included, though its own process never reached the display.
            started_ids = startup_ids(feedback, "new")
            check(len(started_ids) == 2 and len(set(started_ids)) == 2, f"launch feedback: {feedback}")
            wait_until(lambda: set(startup_ids(feedback, "remove")) >= set(started_ids), 10,
                       what=f"both launches to complete (messages: {feedback})")
            send_signal(pid, signal.SIGTERM)
            wait_until(lambda: not installed_processes(s), 15, what="the installed copy to exit on SIGTERM")
            pid = None
            check(s.state_file().exists(), "the window state was not written at exit")
        finally:
            if pid is not None and pid in installed_processes(s):
                send_signal(pid, signal.SIGKILL)


# What a dock or menu does with a desktop entry's action: GIO starts its Exec line with the
# display's launch context, as for the entry itself.
LAUNCH_ACTION = r"""
import sys, gi
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio
Gdk.init([])
info = Gio.DesktopAppInfo.new("%s")
print(info.list_actions(), info.get_action_name(sys.argv[1]), flush=True)
display = Gdk.Display.get_default()
info.launch_action(sys.argv[1], display.get_app_launch_context())
display.flush()
""" % DESKTOP_ID


def launch_action(s, env, action):
    log = s.root / "action.log"
    with open(log, "a") as output:
        status = subprocess.run(["/usr/bin/python3", "-c", LAUNCH_ACTION, action], env=env, stdin=subprocess.DEVNULL,
                                stdout=output, stderr=output, timeout=30).returncode
    check(status == 0, f"launching the action failed: {log.read_text()}")
    return log.read_text()


def case_quit_action_ends_the_running_copy():
    with Session() as s:
        env = installed_env(s)
        action = desktop_entry("Desktop Action quit")
        check(action["Name"] == "Çıkış", f"action name {action['Name']!r}")
        check(desktop_entry()["Actions"].split(";")[0] == "quit", f"Actions={desktop_entry()['Actions']}")

        # With no copy running, the action's command does nothing and ends at once.
        command = action["Exec"].split()
        alone = subprocess.run(command, env=env, capture_output=True, text=True, timeout=30)
        check((alone.returncode, alone.stdout, alone.stderr) == (0, "", ""),
              f"without a running copy: exit {alone.returncode}, output {alone.stdout!r} {alone.stderr!r}")
        check(not installed_processes(s) and not s.window_ids(visible=False), "the action started the program")
        check(not s.state_file().exists(), "the action wrote a window state")
        check(not os.path.exists(s.socket_path), "the action left a socket behind")
        # Started as the desktop starts it, it ends its launch feedback on the way.
        feedback = s.watch_launch_feedback()
        launch_action(s, env, "quit")
        alone_id = wait_until(lambda: startup_ids(feedback, "new"), 10, what="the action's launch feedback")
        wait_until(lambda: set(startup_ids(feedback, "remove")) == set(alone_id), 10,
                   what=f"the lone action's launch to complete (messages: {feedback})")
        wait_until(lambda: not installed_processes(s), 10, what="the lone action to end")
        check(not s.window_ids(visible=False) and not s.state_file().exists(), "the lone action started the program")
        feedback.clear()

        server = AppServer().start()
        launch_from_menu(s, env)
        pid = None
        try:
            window = s.find_window()
            server.wait_loaded()
            pid = wait_until(lambda: installed_processes(s), 10, what="the installed copy")[0]
            # A maximized window: the state is saved as the window stands.
            s.x("wmctrl", "-r", "DorvaTak", "-b", "add,maximized_vert,maximized_horz")
            wait_until(lambda: "MAXIMIZED" in s.x("xprop", "-id", window, "_NET_WM_STATE").stdout, 10,
                       what="the window to maximize")
            said = launch_action(s, env, "quit")
            check("Çıkış" in said, f"GIO does not see the action: {said!r}")
            wait_until(lambda: not installed_processes(s), 15, what="the running copy to quit")
            pid = None
            state = json.loads(s.state_file().read_text())
            check(state["main"]["maximized"] is True, f"the state was not saved on the way out: {state}")
            check(not os.path.exists(s.socket_path), "the socket was left behind")
            # The action's own launch feedback ends too.
            started_ids = startup_ids(feedback, "new")
            check(len(started_ids) == 2, f"launch feedback: {feedback}")
            wait_until(lambda: set(startup_ids(feedback, "remove")) >= set(started_ids), 10,
                       what=f"the action's launch to complete (messages: {feedback})")
        finally:
            if pid is not None and pid in installed_processes(s):
                send_signal(pid, signal.SIGKILL)


if __name__ == "__main__":
    main(globals())
