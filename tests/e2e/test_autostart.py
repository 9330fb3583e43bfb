#!/usr/bin/env python3
"""Starting at login: the autostart entry the page turns on and off, and a start with
--background, with and without a panel that shows the status icon."""
import json
import os
import subprocess
import time

from harness import AppServer, Session, check, invoke, main, start_with_app, terminate, wait_until

ENTRY_NAME = "com.dorvatak.app.desktop"


def entry_of(s):
    return s.home / "config" / "autostart" / ENTRY_NAME


def entry_fields(path):
    fields = {}
    for line in path.read_text().splitlines()[1:]:
        key, _, value = line.partition("=")
        fields[key] = value
    return fields


def call(server, command, args=None):
    return invoke(server, command, json.dumps(args or {}))


def case_entry_written_removed_and_read_after_a_restart():
    with Session() as s:
        server, shell, window = start_with_app(s)
        check(call(server, "autostart.is_enabled") == ["ok", {"enabled": False, "background": False}], "before")
        # Another program's entry beside ours is never touched.
        (s.home / "config" / "autostart").mkdir()
        other = s.home / "config" / "autostart" / "other.desktop"
        other.write_text("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n")
        check(call(server, "autostart.enable") == ["ok", None], "enable")
        text = entry_of(s).read_text()
        check(text.startswith("[Desktop Entry]\n"), f"entry {text!r}")
        fields = entry_fields(entry_of(s))
        want = {"Type": "Application", "Name": "DorvaTak", "Icon": "com.dorvatak.app",
                "Exec": "dorvatak --background", "X-GNOME-Autostart-enabled": "true"}
        check({k: fields.get(k) for k in want} == want, f"entry fields {fields}")
        # The desktop's own parser reads it as a valid entry.
        valid = subprocess.run(["desktop-file-validate", str(entry_of(s))], capture_output=True, text=True)
        check(valid.returncode == 0, f"desktop-file-validate: {valid.stdout} {valid.stderr}")
        check(call(server, "autostart.enable", {"background": False}) == ["ok", None], "enable, shown")
        check(entry_fields(entry_of(s))["Exec"] == "dorvatak", f"entry {entry_of(s).read_text()!r}")
        check(sorted(os.listdir(entry_of(s).parent)) == [ENTRY_NAME, "other.desktop"],
              f"autostart folder {os.listdir(entry_of(s).parent)}")
        status, _, err = terminate(shell)
        check(status == 0, f"exit {status}: {err!r}")

        shell = s.launch()
        s.find_window()
        server.wait_loaded(2)
        check(call(server, "autostart.is_enabled") == ["ok", {"enabled": True, "background": False}],
              "after the restart")
        check(call(server, "autostart.disable") == ["ok", None], "disable")
        check(not entry_of(s).exists() and other.exists(), f"folder after disable {os.listdir(other.parent)}")
        check(call(server, "autostart.disable") == ["ok", None], "disable with no entry")
        check(call(server, "autostart.is_enabled") == ["ok", {"enabled": False, "background": False}], "after")
        terminate(shell)


def case_bad_inputs_are_refused_and_nothing_is_written_through_a_link():
    with Session() as s:
        server, shell, window = start_with_app(s)
        config = s.home / "config"
        folder = config / "autostart"
        elsewhere = s.root / "elsewhere"
        elsewhere.mkdir()
        old = "[Desktop Entry]\nType=Application\nName=Old\nExec=old\n"
        target = elsewhere / "target.desktop"

        def reset():
            subprocess.run(["umount", str(folder)], capture_output=True)
            if folder.is_symlink() or folder.is_file():
                folder.unlink()
            elif folder.is_dir():
                for name in os.listdir(folder):
                    (folder / name).unlink()
                folder.rmdir()
            target.write_text(old)

        def folder_is_a_file():
            folder.write_text("not a folder")
            return lambda: folder.read_text() == "not a folder"

        def entry_is_a_link():
            folder.mkdir()
            entry_of(s).symlink_to(target)
            return lambda: entry_of(s).is_symlink() and target.read_text() == old

        def folder_is_a_link():
            folder.symlink_to(elsewhere)
            return lambda: folder.is_symlink() and os.listdir(elsewhere) == ["target.desktop"]

        def with_old_entry(options):
            folder.mkdir()
            subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(folder)], check=True)
            entry_of(s).write_text(old)

        def read_only():
            with_old_entry("size=64k")
            subprocess.run(["mount", "-o", "remount,ro", str(folder)], check=True)
            return lambda: entry_of(s).read_text() == old and os.listdir(folder) == [ENTRY_NAME]

        def full():
            with_old_entry("size=4k")
            try:
                with open(folder / "filler", "wb") as filler:
                    filler.write(b"x" * 8192)
            except OSError:
                pass
            return lambda: entry_of(s).read_text() == old and sorted(os.listdir(folder)) == [ENTRY_NAME, "filler"]

        path = str(entry_of(s))
        rows = [
            (folder_is_a_file, "autostart.enable", f"the autostart entry {path} was not written: "
             "a folder on its path is not a directory"),
            (entry_is_a_link, "autostart.enable", f"the autostart entry {path} was not written: "
             "it or its folder is a symbolic link, which is left as it is"),
            (entry_is_a_link, "autostart.disable", f"the autostart entry {path} was not removed: "
             "it or its folder is a symbolic link, which is left as it is"),
            (folder_is_a_link, "autostart.enable", f"the autostart entry {path} was not written: "
             "it or its folder is a symbolic link, which is left as it is"),
            (read_only, "autostart.enable", f"the autostart entry {path} was not written: its folder is read-only"),
            (read_only, "autostart.disable", f"the autostart entry {path} was not removed: its folder is read-only"),
            (full, "autostart.enable", f"the autostart entry {path} was not written: no space is left on the device"),
        ]
        for setup, command, text in rows:
            reset()
            unchanged = setup()
            reply = call(server, command)
            check(reply == ["err", text], f"{setup.__name__}, {command}: {reply}")
            check(unchanged(), f"{setup.__name__}, {command}: something changed")
            # A link reads as no entry of ours.
            if setup is entry_is_a_link:
                check(call(server, "autostart.is_enabled") == ["ok", {"enabled": False, "background": False}],
                      "a linked entry read as ours")
        reset()
        for value in ("yes", 1, [], {}):
            reply = call(server, "autostart.enable", {"background": value})
            check(reply[0] == "err" and "invalid args `background` for command `autostart.enable`" in str(reply[1]),
                  f"background {value!r}: {reply}")
        check(not folder.exists(), "a bad argument wrote something")
        terminate(shell)



def second_launch(s, *args):
    copy = s.launch(args=list(args))
    out, err = copy.communicate(timeout=30)
    check((copy.returncode, out, err) == (0, "", ""), f"second copy {args}: {copy.returncode} {out!r} {err!r}")


def case_background_start_with_a_panel():
    with Session() as s:
        s.start_tray_watcher()
        feedback = s.watch_launch_feedback()
        server = AppServer().start()
        shell = s.launch(args=["--background"], extra_env={"DESKTOP_STARTUP_ID": "dorvatak-login-1"})
        server.wait_loaded()
        s.wait_for_status_icon()
        # The page answers from the hidden window.
        check(call(server, "autostart.is_enabled")[0] == "ok", "the page does not answer")
        wait_until(lambda: 'remove: ID="dorvatak-login-1"' in feedback, 10,
                   what=f"the launch feedback to end (messages: {feedback})")
        # Longer than a panel that never answers is waited for: the window stays unmapped.
        time.sleep(5)
        check(s.window_ids() == [], "a window was mapped")
        check(shell.poll() is None, f"the shell ended: {s.describe_shells()}")
        # A second start at login leaves the window as it is; a plain launch shows it.
        second_launch(s, "--background")
        time.sleep(1)
        check(s.window_ids() == [], "a second --background showed the window")
        second_launch(s)
        window = s.find_window(timeout=20)
        wait_until(lambda: s.is_mapped(window), 10, what="the window to show")
        status, _, err = terminate(shell)
        check(status == 0 and err == "", f"exit {status}: {err!r}")


def case_background_start_without_a_panel_is_minimized():
    with Session() as s:
        server = AppServer().start()
        shell = s.launch(args=["--background"])
        server.wait_loaded()
        window = wait_until(lambda: (s.window_ids(visible=False) or [None])[0], 30, what="the window")
        iconic = lambda: "Iconic" in s.x("xprop", "-id", window, "WM_STATE", check_status=False).stdout
        wait_until(iconic, 20, what="the window to start minimized")
        check(not s.is_mapped(window), "the minimized window is on screen")
        check(call(server, "autostart.is_enabled")[0] == "ok", "the page does not answer")
        # Reachable: a click on its task bar entry (the window manager's activation) or a
        # launch brings it back.
        second_launch(s)
        wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
        check(len(s.window_ids(visible=False)) == 1, "a second window")
        status, _, err = terminate(shell)
        check(status == 0 and err == "", f"exit {status}: {err!r}")


if __name__ == "__main__":
    main(globals())
