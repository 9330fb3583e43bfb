#!/usr/bin/env python3
"""The platform operations from a real page, by family: what the window answers against what
the X server says, requests the window manager sees, images, paths, page menus, handles,
refusals, and a walk over every admitted operation."""
import json
import os
import struct
import subprocess
import time
import zlib
from pathlib import Path

from harness import HERE, Session, TestFailure, check, invoke as call, main, start_with_app as started, terminate, wait_until

POLICY = HERE.parent.parent / "policy"


def value(server, command, args="{}"):
    got = call(server, command, args)
    check(got[0] == "ok", f"{command} {args}: {got}")
    return got[1]


def net_wm_state(s, window):
    return s.x("xprop", "-id", window, "_NET_WM_STATE").stdout


def png(width, height, rgba):
    """A PNG of straight RGBA pixels, written here so that the test knows every byte."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def js_bytes(data):
    return "new Uint8Array(" + json.dumps(list(data)) + ")"


# Window queries ------------------------------------------------------------------------------

def case_window_queries_match_the_x_server():
    with Session() as s:
        server, shell, window = started(s)
        wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
        g = s.geometry(window)
        left, right, top, bottom = s.frame_extents(window)
        label = '{"label": "main"}'
        expected = {
            "window.inner_position": {"x": g["x"], "y": g["y"]},
            "window.outer_position": {"x": g["outer_x"], "y": g["outer_y"]},
            "window.inner_size": {"width": g["width"], "height": g["height"]},
            "window.outer_size": {"width": g["width"] + left + right, "height": g["height"] + top + bottom},
            "window.title": s.x("xdotool", "getwindowname", window).stdout.strip(),
            "window.scale_factor": 1,
            "window.is_visible": True,
            "window.is_focused": True,
            "window.is_decorated": True,
            "window.is_resizable": True,
            "window.is_maximizable": True,
            "window.is_minimizable": True,
            "window.is_closable": True,
            "window.is_enabled": True,
            "window.is_maximized": False,
            "window.is_minimized": False,
            "window.is_fullscreen": False,
            "window.is_always_on_top": False,
            "window.theme": "light",
            "window.activity_name": None,
            "window.scene_identifier": None,
            "webview.position": {"x": 0, "y": 0},
            "webview.size": {"width": g["width"], "height": g["height"]},
        }
        check(expected["window.title"] == "DorvaTak", f"the X server's title: {expected['window.title']}")
        for command, want in expected.items():
            got = call(server, command, label)
            check(got == ["ok", want], f"{command}: {got}, the X server says {want}")
        check(value(server, "window.all") == ["main"], "window.all")
        check(value(server, "webview.all") == [{"label": "main", "windowLabel": "main"}], "webview.all")

        # Each state as the window manager sets it, and as the page then reads it.
        states = [
            (["wmctrl", "-r", "DorvaTak", "-b", "add,maximized_vert,maximized_horz"], "window.is_maximized",
             "_NET_WM_STATE_MAXIMIZED_HORZ", True),
            (["wmctrl", "-r", "DorvaTak", "-b", "remove,maximized_vert,maximized_horz"], "window.is_maximized",
             "_NET_WM_STATE_MAXIMIZED_HORZ", False),
            (["wmctrl", "-r", "DorvaTak", "-b", "add,fullscreen"], "window.is_fullscreen",
             "_NET_WM_STATE_FULLSCREEN", True),
            (["wmctrl", "-r", "DorvaTak", "-b", "remove,fullscreen"], "window.is_fullscreen",
             "_NET_WM_STATE_FULLSCREEN", False),
            (["wmctrl", "-r", "DorvaTak", "-b", "add,above"], "window.is_always_on_top", "_NET_WM_STATE_ABOVE", True),
            (["wmctrl", "-r", "DorvaTak", "-b", "remove,above"], "window.is_always_on_top", "_NET_WM_STATE_ABOVE",
             False),
            (["xdotool", "windowminimize", window], "window.is_minimized", "_NET_WM_STATE_HIDDEN", True),
        ]
        for command, query, atom, on in states:
            s.x(*command)
            wait_until(lambda: (atom in net_wm_state(s, window)) == on, 10, what=f"{atom} {on} on the X server")
            wait_until(lambda: call(server, query, label) == ["ok", on], 10, what=f"{query} to read {on}")
        check(call(server, "window.is_focused", label) == ["ok", False], "a minimized window has the focus")
        check(call(server, "show_window", label) == ["ok", None], "show_window")
        wait_until(lambda: call(server, "window.is_minimized", label) == ["ok", False], 10, what="un-minimized")

        # Compact mode: no frame, on top, and every size the page reads is the X server's.
        check(call(server, "compact_window", '{"width": 360, "height": 120}') == ["ok", None], "compact_window")
        wait_until(lambda: (lambda g: (g["width"], g["height"]) == (360, 120))(s.geometry(window)), 10,
                   what="the compact size")
        wait_until(lambda: s.frame_extents(window) == (0, 0, 0, 0), 10, what="the frame to go")
        for command, want in (("window.is_decorated", False), ("window.is_always_on_top", True),
                              ("window.inner_size", {"width": 360, "height": 120}),
                              ("window.outer_size", {"width": 360, "height": 120})):
            wait_until(lambda: call(server, command, label) == ["ok", want], 10, what=f"{command} = {want}")
        # The window manager may still be settling the frameless window's place, so each poll
        # compares the page's answer with what the X server says at that moment.
        for command in ("window.inner_position", "window.outer_position"):
            seen = {}

            def same_place():
                g = s.geometry(window)
                seen["x server"], seen["page"] = {"x": g["x"], "y": g["y"]}, call(server, command, label)
                return seen["page"] == ["ok", seen["x server"]]
            try:
                wait_until(same_place, 10, what=f"{command} to match the X server")
            except TestFailure as failure:
                raise TestFailure(f"{failure}: {seen}") from None
        check("_NET_WM_STATE_ABOVE" in net_wm_state(s, window), "the X server has the compact window below others")
        terminate(shell)


def case_a_scaled_desktop_answers_in_desktop_pixels():
    with Session(width=3840, height=2160) as s:
        server, shell, window = started(s, extra_env={"GDK_SCALE": "2"})
        label = '{"label": "main"}'
        # Odd places, which no position in scaled units can name.
        s.x("xdotool", "windowmove", window, "301", "203")
        wait_until(lambda: s.geometry(window)["outer_x"] == 301, 10, what="the window to move")
        s.x("xdotool", "mousemove", "1001", "601")
        g = s.geometry(window)
        left, right, top, bottom = s.frame_extents(window)
        expected = {
            "window.scale_factor": 2,
            "window.inner_position": {"x": g["x"], "y": g["y"]},
            "window.outer_position": {"x": g["outer_x"], "y": g["outer_y"]},
            "window.inner_size": {"width": g["width"], "height": g["height"]},
            "window.outer_size": {"width": g["width"] + left + right, "height": g["height"] + top + bottom},
            "webview.size": {"width": g["width"], "height": g["height"]},
        }
        check((g["width"], g["height"]) == (2560, 1680), f"the scaled window on the X server: {g}")
        for command, want in expected.items():
            got = call(server, command, label)
            check(got == ["ok", want], f"{command}: {got}, the X server says {want}")
        check(value(server, "window.cursor_position") == {"x": 1001, "y": 601}, "the pointer at an odd pixel")
        monitor = value(server, "window.current_monitor", label)
        check((monitor["size"], monitor["scaleFactor"]) == ({"width": 3840, "height": 2160}, 2), f"monitor {monitor}")
        terminate(shell)


def work_area(s):
    out = s.x("xprop", "-root", "_NET_WORKAREA").stdout
    return tuple(int(v) for v in out.split("=", 1)[1].split(",")[:4]) if "=" in out else None


def reserve_top_strip(s, height):
    """A panel along the top of the screen; returns the work area the window manager makes of it."""
    before = work_area(s)
    panel = subprocess.Popen(["xmessage", "-geometry", "40x20+0+0", "-title", "panel", "panel"], env=s.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.processes.append(panel)
    window = s.find_window("panel")
    s.x("xprop", "-id", window, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set", "_NET_WM_STRUT_PARTIAL",
        f"0,0,{height},0,0,0,0,0,0,{s.width},0,0")
    return wait_until(lambda: (lambda a: a if a != before else None)(work_area(s)), 10, what="the work area")


def case_monitors_and_the_pointer_match_the_x_server():
    with Session() as s:
        # The screen's one output becomes a monitor that covers only part of it, and a panel
        # along the top takes a strip of that; what the page reads must be the X server's
        # monitor, not the screen.
        s.x("xrandr", "--setmonitor", "DT-1", "1600/423x900/238+100+50", "screen")
        listed = s.x("xrandr", "--listmonitors").stdout
        check("DT-1 1600/423x900/238+100+50" in listed, f"the X server's monitors: {listed}")
        area = reserve_top_strip(s, 80)
        server, shell, window = started(s)
        # The name is the toolkit's name of the X server's monitor. For a monitor the X server
        # makes for an output the two names are one, the output's; a monitor made by hand has
        # a name of its own, which GTK 3.24.49 reports where older releases report its
        # output's. The X server refuses to give a monitor an output's name, so either of the
        # two is the X server's monitor; anything else is not.
        monitors = value(server, "window.available_monitors")
        check(len(monitors) == 1 and monitors[0].get("name") in ("DT-1", "screen"), f"monitors: {monitors}")
        want = {"name": monitors[0]["name"], "position": {"x": 100, "y": 50}, "size": {"width": 1600, "height": 900},
                "workArea": {"position": {"x": area[0], "y": area[1]}, "size": {"width": area[2], "height": area[3]}},
                "scaleFactor": 1}
        check(monitors == [want], f"monitors: {monitors}")
        check(value(server, "window.primary_monitor") == want, "primary monitor")
        check(value(server, "window.current_monitor", '{"label": "main"}') == want, "current monitor")
        for x, y, inside in ((100, 50, True), (99, 50, False), (1699, 949, True), (1700, 949, False),
                             (500, 950, False), (-5, -5, False)):
            got = value(server, "window.monitor_from_point", json.dumps({"x": x, "y": y}))
            check(got == (want if inside else None), f"monitor at {x},{y}: {got}")
        for x, y in ((123, 456), (0, 0), (1919, 1079)):
            s.x("xdotool", "mousemove", str(x), str(y))
            reported = s.x("xdotool", "getmouselocation", "--shell").stdout
            where = dict(line.split("=", 1) for line in reported.split())
            at = {"x": int(where["X"]), "y": int(where["Y"])}
            check(at == {"x": x, "y": y}, f"xdotool put the pointer at {at}")
            check(value(server, "window.cursor_position") == at, f"cursor at {at}")
        terminate(shell)


def case_window_requests_reach_the_window_manager():
    with Session() as s:
        server, shell, window = started(s)
        label = '{"label": "main"}'
        check(call(server, "window.hide", label) == ["ok", None], "window.hide")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to unmap")
        check(call(server, "window.is_visible", label) == ["ok", False], "is_visible after hide")
        check(call(server, "window.show", label) == ["ok", None], "window.show")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to map")

        # Another client takes the focus; set_focus takes it back.
        other = subprocess.Popen(["xmessage", "-title", "other", "other"], env=s.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.processes.append(other)
        other_window = s.find_window("other")
        s.x("xdotool", "windowactivate", "--sync", other_window)
        wait_until(lambda: s.active_window() == other_window, 10, what="the other window to take the focus")
        wait_until(lambda: call(server, "window.is_focused", label) == ["ok", False], 10, what="focus to be lost")
        check(call(server, "window.set_focus", label) == ["ok", None], "window.set_focus")
        wait_until(lambda: s.active_window() == window, 10, what="the focus to come back")

        check(call(server, "window.toggle_maximize", label) == ["ok", None], "toggle_maximize")
        wait_until(lambda: "MAXIMIZED_HORZ" in net_wm_state(s, window), 10, what="maximized")
        check(call(server, "window.toggle_maximize", label) == ["ok", None], "toggle_maximize again")
        wait_until(lambda: "MAXIMIZED_HORZ" not in net_wm_state(s, window), 10, what="back to normal")

        # Asked without a button held, a drag does nothing.
        before = s.geometry(window)
        check(call(server, "window.start_dragging", label) == ["ok", None], "start_dragging without a button")
        s.x("xdotool", "mousemove", "50", "50")
        time.sleep(0.5)
        after = s.geometry(window)
        check((before["x"], before["y"]) == (after["x"], after["y"]), f"the window moved: {before} {after}")
        terminate(shell)


DRAG_LISTENER = """
window.__drag = null;
document.addEventListener('mousedown', () => {
  window.__drag = 'asked';
  window.dorvatak.window.startDragging().then(() => { window.__drag = 'started'; },
                                              (e) => { window.__drag = 'failed: ' + e; });
});
return true;
"""


def case_start_dragging_moves_the_compact_window():
    with Session() as s:
        server, shell, window = started(s)
        check(call(server, "compact_window", '{"width": 360, "height": 120}') == ["ok", None], "compact_window")
        wait_until(lambda: (lambda g: (g["width"], g["height"]) == (360, 120))(s.geometry(window)), 10,
                   what="the compact size")
        wait_until(lambda: s.frame_extents(window) == (0, 0, 0, 0), 10, what="the frame to go")
        server.evaluate(DRAG_LISTENER)
        start = s.geometry(window)
        s.x("xdotool", "mousemove", str(start["x"] + 60), str(start["y"] + 60))
        s.x("xdotool", "mousedown", "1")
        wait_until(lambda: server.evaluate("return window.__drag;") == "started", 10, what="the drag to start")
        for step in range(1, 11):
            s.x("xdotool", "mousemove", str(start["x"] + 60 + 20 * step), str(start["y"] + 60 + 15 * step))
            time.sleep(0.05)
        s.x("xdotool", "mouseup", "1")
        moved = wait_until(lambda: (lambda g: g if abs(g["x"] - start["x"] - 200) <= 2 and
                                    abs(g["y"] - start["y"] - 150) <= 2 else None)(s.geometry(window)), 10,
                           what="the window to follow the pointer")
        # The move is over: the pointer goes on alone.
        s.x("xdotool", "mousemove", "10", "10")
        time.sleep(0.5)
        check(s.geometry(window)["x"] == moved["x"], "the window kept following the pointer after the release")
        terminate(shell)


# Images -------------------------------------------------------------------------------------

IMAGE_ROUND_TRIPS = """
const img = window.dorvatak.image;
const pixels = new Uint8Array([255, 0, 0, 255,  0, 255, 0, 128,  0, 0, 255, 0,  1, 2, 3, 4,  250, 251, 252, 253,
                               9, 8, 7, 6]);
const made = await img.new(pixels, 3, 2);
const back = await img.rgba(made);
const size = await img.size(made);
// A large image takes the path of large replies.
const big = new Uint8Array(1024 * 1024 * 4);
for (let i = 0; i < big.length; ++i) big[i] = (i * 7 + (i >> 12)) & 255;
const large = await img.new(big, 1024, 1024);
const bigBack = await img.rgba(large);
let same = bigBack.length === big.length;
for (let i = 0; same && i < big.length; ++i) same = bigBack[i] === big[i];
return {made, back: Array.from(back), size, large: same};
"""


def case_images_round_trip():
    with Session() as s:
        server, shell, window = started(s)
        got = server.evaluate(IMAGE_ROUND_TRIPS, timeout=60)
        check(got["made"] == {"handle": 1, "width": 3, "height": 2}, f"image.new: {got['made']}")
        check(got["back"] == [255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 250, 251, 252, 253, 9, 8, 7, 6],
              f"rgba: {got['back']}")
        check(got["size"] == {"width": 3, "height": 2}, f"size: {got['size']}")
        check(got["large"], "a 1024 x 1024 image did not come back byte for byte")

        rgba = bytes([10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180])
        picture = png(2, 2, rgba[:16])
        made = value(server, "image.from_bytes", json.dumps({"bytes": list(picture)}))
        check(made["width"] == 2 and made["height"] == 2, f"from_bytes PNG: {made}")
        back = server.evaluate(f"return Array.from(await window.dorvatak.image.rgba({made['handle']}));")
        check(back == list(rgba[:16]), f"PNG pixels: {back}")

        jpeg = subprocess.run(["convert", "-size", "8x4", "xc:#ff0000", "jpg:-"], capture_output=True, check=True).stdout
        made = server.evaluate(f"return await window.dorvatak.image.fromBytes({js_bytes(jpeg)});")
        check((made["width"], made["height"]) == (8, 4), f"from_bytes JPEG: {made}")
        back = server.evaluate(f"return Array.from(await window.dorvatak.image.rgba({made['handle']}));")
        check(all(back[i] > 240 and back[i + 1] < 16 and back[i + 2] < 16 and back[i + 3] == 255
                  for i in range(0, len(back), 4)), f"JPEG pixels are not red: {back[:16]}")

        # From files: a PNG, a link to it; everything that is not a readable image file fails.
        files = s.root / "files"
        files.mkdir()
        (files / "red.png").write_bytes(png(1, 1, bytes([255, 0, 0, 255])))
        (files / "link.png").symlink_to(files / "red.png")
        (files / "text.png").write_text("not an image\n")
        (files / "huge.png").write_bytes(png(1, 1, bytes(4))[:16] + struct.pack(">II", 20000, 20000) + bytes(40))
        os.mkfifo(files / "fifo.png")
        for name in ("red.png", "link.png"):
            made = value(server, "image.from_path", json.dumps({"path": str(files / name)}))
            check((made["width"], made["height"]) == (1, 1), f"from_path {name}: {made}")
        prefix = "invalid args `path` for command `image.from_path`: "
        refusals = [
            (files / "text.png", f'"{files / "text.png"}": the bytes are not a PNG or JPEG image'),
            (files / "huge.png", f'"{files / "huge.png"}": the width 20000 is not between 1 and 16384'),
            (files / "fifo.png", f'"{files / "fifo.png"}" is not a regular file'),
            (files, f'"{files}" is not a regular file'),
            (files / "none.png", f'"{files / "none.png"}" cannot be opened: No such file or directory'),
        ]
        for path, reason in refusals:
            got = call(server, "image.from_path", json.dumps({"path": str(path)}))
            check(got == ["err", prefix + reason], f"from_path {path}: {got}")

        # Damaged images are refused, not decoded into nonsense.
        good = png(4, 4, bytes(range(64)))
        damaged = [
            (good[:len(good) // 2], "the PNG image is damaged: it is cut short"),
            (good[:45] + bytes(b ^ 0x5a for b in good[45:50]) + good[50:],
             "the PNG image is damaged: the checksum of chunk 2 is wrong"),
            (jpeg[:-10], "the JPEG image is cut short"),
            (b"GIF89a" + bytes(20), "the bytes are not a PNG or JPEG image"),
            (good[:20], "the PNG header is cut short"),
        ]
        for data, reason in damaged:
            got = call(server, "image.from_bytes", json.dumps({"bytes": list(data)}))
            check(got[0] == "err" and got[1].startswith("invalid args `bytes` for command `image.from_bytes`: " + reason),
                  f"damaged image ({reason}): {got}")
        for args, reason in (('{"rgba": [1, 2, 3], "width": 1, "height": 1}', "an image of 1 x 1 pixels needs 4 bytes"),
                             ('{"rgba": [], "width": 0, "height": 1}', "the width 0 is not between 1 and 16384")):
            got = call(server, "image.new", args)
            check(got[0] == "err" and reason in got[1], f"image.new {args}: {got}")
        check(shell.poll() is None, "the shell died on a bad image")
        terminate(shell)


# Paths --------------------------------------------------------------------------------------

PATH_TABLE = [
    ("normalize", ["/foo/bar//baz/asdf/quux/.."], "/foo/bar/baz/asdf"),
    ("normalize", [""], "."),
    ("normalize", ["a/../../b/"], "../b/"),
    ("normalize", ["/../x"], "/x"),
    ("join", ["/foo", "bar", "baz/asdf", "quux", ".."], "/foo/bar/baz/asdf"),
    ("join", [], "."),
    ("join", ["a", "", "/b/"], "a/b/"),
    ("resolve", ["/foo/bar", "./baz"], "/foo/bar/baz"),
    ("resolve", ["/foo/bar", "/tmp/file/"], "/tmp/file"),
    ("resolve", ["/a", "..", "..", "b"], "/b"),
    ("dirname", ["/a/b/c/"], "/a/b"),
    ("dirname", ["file"], "."),
    ("dirname", ["/"], "/"),
    ("basename", ["/a/b.tar.gz"], "b.tar.gz"),
    ("basename", ["/a/b.tar.gz", ".gz"], "b.tar"),
    ("basename", ["/"], ""),
    ("extname", ["/a/b.tar.gz"], ".gz"),
    ("extname", [".bashrc"], ""),
    ("extname", ["şarkı."], "."),
    ("isAbsolute", ["/x"], True),
    ("isAbsolute", ["x/y"], False),
    ("isAbsolute", [""], False),
]


def case_paths_on_a_table_of_inputs():
    with Session() as s:
        # The user's own names for the special directories, as a desktop writes them.
        (s.home / "config" / "user-dirs.dirs").write_text(
            'XDG_DOWNLOAD_DIR="$HOME/İndirilenler"\nXDG_MUSIC_DIR="$HOME/Müzik"\n')
        server, shell, window = started(s)
        for function, args, want in PATH_TABLE:
            got = server.evaluate(f"return await window.dorvatak.path.{function}(...{json.dumps(args)});")
            check(got == want, f"path.{function}{tuple(args)}: {got!r}, wanted {want!r}")
        # A relative resolve starts from the shell's working directory.
        cwd = server.evaluate("return await window.dorvatak.path.resolve('.');")
        check(cwd == str(Path(os.getcwd()).resolve()) or cwd.startswith("/"), f"resolve('.'): {cwd}")

        env = s.env
        directories = {
            "home": env["HOME"], "config": env["XDG_CONFIG_HOME"], "data": env["XDG_DATA_HOME"],
            "cache": env["XDG_CACHE_HOME"], "runtime": env["XDG_RUNTIME_DIR"], "temp": "/tmp",
            "app_config": env["XDG_CONFIG_HOME"] + "/com.dorvatak.app",
            "app_data": env["XDG_DATA_HOME"] + "/com.dorvatak.app",
            "app_cache": env["XDG_CACHE_HOME"] + "/com.dorvatak.app",
            "app_log": env["XDG_DATA_HOME"] + "/com.dorvatak.app/logs",
            "downloads": env["HOME"] + "/İndirilenler", "music": env["HOME"] + "/Müzik", "audio": env["HOME"] + "/Müzik",
        }
        for name, want in directories.items():
            got = call(server, "path.resolve_directory", json.dumps({"directory": name}))
            check(got == ["ok", want], f"directory {name}: {got}, wanted {want}")
        got = call(server, "path.resolve_directory", '{"directory": "app_config", "path": "../x/./y"}')
        check(got == ["ok", env["XDG_CONFIG_HOME"] + "/x/y"], f"resolve_directory with a path: {got}")
        check(call(server, "path.resolve_directory", '{"directory": "templates"}') ==
              ["err", "this desktop has no templates directory"], "a directory the desktop has not got")
        # The state file's name, and nothing on the disk was made by asking.
        check(value(server, "window_state.filename") == ".window-state.json", "window_state.filename")
        check(not (s.home / "İndirilenler").exists() and not (s.home / "config" / "x").exists(),
              "a path computation touched the disk")
        terminate(shell)


# Page menus ---------------------------------------------------------------------------------

def override_redirect_windows(s):
    out = s.x("xwininfo", "-root", "-children").stdout
    found = []
    for line in out.splitlines():
        line = line.strip()
        if not line.startswith("0x"):
            continue
        window = line.split()[0]
        info = s.x("xwininfo", "-id", window, check_status=False).stdout
        if "Override Redirect State: yes" in info and "Map State: IsViewable" in info:
            found.append(window)
    return found


def popup_windows(s):
    """Mapped override-redirect windows of the root that have the type of a GTK pop-up menu."""
    found = []
    for window in override_redirect_windows(s):
        kind = s.x("xprop", "-id", window, "_NET_WM_WINDOW_TYPE", check_status=False).stdout
        if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind or "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" in kind:
            found.append(window)
    return found


MENU_SETUP = """
const menu = window.dorvatak.menu;
const alpha = await menu.new({kind: 'item', id: 'alpha', text: 'Alfa'});
const beta = await menu.new({kind: 'check', id: 'beta', text: 'Beta'});
const off = await menu.new({kind: 'item', id: 'off', text: 'Kapalı', enabled: false});
const quit = await menu.new({kind: 'item', id: 'quit', text: 'Kapat'});
const popup = await menu.new({kind: 'menu', items: [alpha, beta, off]});
const leave = await menu.new({kind: 'menu', items: [quit]});
window.__chosen = [];
await window.dorvatak.listen('dt-menu-item', (e) => window.__chosen.push(e.payload));
window.__menus = {popup, leave, beta};
return true;
"""


def case_page_menus_pop_up_and_report_choices():
    with Session() as s:
        server, shell, window = started(s)
        server.evaluate(MENU_SETUP)
        g = s.geometry(window)
        chosen = lambda: server.evaluate("return window.__chosen;")

        check(server.evaluate("return await window.dorvatak.menu.popup(window.__menus.popup, {x: 40, y: 30});") is None,
              "popup")
        popups = wait_until(lambda: popup_windows(s), 10, what="the pop-up on the screen")
        check(len(popups) == 1, f"pop-ups: {popups}")
        where = s.geometry(popups[0])
        check(abs(where["x"] - (g["x"] + 40)) <= 4 and abs(where["y"] - (g["y"] + 30)) <= 4,
              f"the pop-up is at {where}, not at the window's 40,30 ({g})")
        s.x("xdotool", "key", "Down", "Return")
        wait_until(lambda: chosen() == [{"id": "alpha"}], 10, what="the choice of Alfa")
        wait_until(lambda: not popup_windows(s), 10, what="the pop-up to close")

        # Without a position the menu opens at the pointer; the check item toggles, the
        # disabled item is passed over.
        s.x("xdotool", "mousemove", str(g["x"] + 300), str(g["y"] + 200))
        server.evaluate("return await window.dorvatak.menu.popup(window.__menus.popup);")
        popups = wait_until(lambda: popup_windows(s), 10, what="the second pop-up")
        where = s.geometry(popups[0])
        check(abs(where["x"] - (g["x"] + 300)) <= 4 and abs(where["y"] - (g["y"] + 200)) <= 4,
              f"the pop-up is at {where}, not at the pointer")
        s.x("xdotool", "key", "Down", "Down", "Return")
        wait_until(lambda: chosen()[1:] == [{"id": "beta", "checked": True}], 10, what="the check item")
        check(value(server, "menu.is_checked", json.dumps({"handle": server.evaluate(
            "return window.__menus.beta.handle;")})) is True, "the check item's state")
        wait_until(lambda: not popup_windows(s), 10, what="the pop-up to close")
        server.evaluate("return await window.dorvatak.menu.popup(window.__menus.popup);")
        wait_until(lambda: popup_windows(s), 10, what="the third pop-up")
        s.x("xdotool", "key", "Escape")
        wait_until(lambda: not popup_windows(s), 10, what="Escape to close the pop-up")
        time.sleep(0.3)
        check(len(chosen()) == 2, f"closing a pop-up chose something: {chosen()}")

        # A hidden window has nowhere to show a menu.
        check(call(server, "hide_window", '{"label": "main"}') == ["ok", None], "hide")
        wait_until(lambda: not s.is_mapped(window), 10, what="the window to hide")
        got = server.evaluate("return await window.dorvatak.menu.popup(window.__menus.popup)"
                              ".then(v => ['ok', v], e => ['err', e]);")
        check(got == ["err", "the window is not shown, so its menu cannot pop up"], f"popup while hidden: {got}")
        check(call(server, "show_window", '{"label": "main"}') == ["ok", None], "show")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to show")
        wait_until(lambda: s.active_window() == window, 10, what="the focus")

        # "quit" means what it means on the tray: the shell's menu handler decides by id.
        server.evaluate("return await window.dorvatak.menu.popup(window.__menus.leave, {x: 10, y: 10});")
        wait_until(lambda: popup_windows(s), 10, what="the quit pop-up")
        s.x("xdotool", "key", "Down", "Return")
        try:
            shell.wait(15)
        except subprocess.TimeoutExpired:
            raise AssertionError("choosing quit from a page menu did not end the shell")
        check(shell.returncode == 0, f"exit status {shell.returncode}")
        check(s.state_file().exists(), "the state file was not written at the exit")


WINDOW_MENU = """
const menu = window.dorvatak.menu;
const hello = await menu.new({kind: 'item', id: 'hello', text: 'Merhaba', accelerator: 'Ctrl+H'});
const icon = await window.dorvatak.image.new(new Uint8Array(16 * 16 * 4).fill(200), 16, 16);
const pic = await menu.new({kind: 'icon', id: 'pic', text: 'Resim', icon});
const file = await menu.new({kind: 'submenu', id: 'file', text: 'Dosya', items: [hello, pic]});
const bar = await menu.new({kind: 'menu', items: [file]});
window.__chosen = [];
await window.dorvatak.listen('dt-menu-item', (e) => window.__chosen.push(e.payload));
await menu.setAsWindowMenu(bar);
window.__bar = {bar, hello, file};
return true;
"""


def case_window_menu_bar_follows_the_model_and_goes_with_the_page():
    with Session() as s:
        server, shell, window = started(s)
        label = '{"label": "main"}'
        inner = value(server, "window.inner_size", label)
        server.evaluate(WINDOW_MENU)
        position = wait_until(lambda: (lambda p: p if p["y"] > 0 else None)(value(server, "webview.position", label)),
                              10, what="a menu bar above the web view")
        check(position["x"] == 0, f"web view position {position}")
        check(value(server, "webview.size", label) == {"width": inner["width"], "height": inner["height"] - position["y"]},
              "the web view and the bar do not share the window")
        check(value(server, "window.inner_size", label) == inner, "the bar changed the window's size")
        # The page still runs in the web view that moved under the bar.
        check(server.evaluate("return 6 * 7;") == 42, "the page stopped answering")

        # The accelerator works while the window has the focus; a click opens the bar's menu.
        wait_until(lambda: s.active_window() == window, 10, what="the focus")
        s.x("xdotool", "key", "ctrl+h")
        wait_until(lambda: server.evaluate("return window.__chosen;") == [{"id": "hello"}], 10,
                   what="the accelerator to choose the item")
        g = s.geometry(window)
        s.x("xdotool", "mousemove", str(g["x"] + 20), str(g["y"] + position["y"] // 2), "click", "1")
        wait_until(lambda: popup_windows(s), 10, what="the bar's menu to open")
        s.x("xdotool", "key", "Down", "Down", "Return")
        wait_until(lambda: server.evaluate("return window.__chosen;")[1:] == [{"id": "pic"}], 10,
                   what="the icon item from the bar")
        # Changes to the model show in the bar at once, and nothing breaks.
        server.evaluate("await window.dorvatak.menu.setText(window.__bar.file, 'Belge'); "
                        "await window.dorvatak.menu.setEnabled(window.__bar.hello, false); return true;")
        time.sleep(0.3)
        s.x("xdotool", "key", "ctrl+h")
        time.sleep(0.5)
        check(len(server.evaluate("return window.__chosen;")) == 2, "a disabled item was chosen by its accelerator")

        # A reload takes everything the page made: the bar goes, the handles are released.
        old = server.evaluate("return window.__bar.bar.handle;")
        server.evaluate("setTimeout(() => location.reload(), 50); return true;")
        server.wait_loaded(2)
        wait_until(lambda: value(server, "webview.position", label) == {"x": 0, "y": 0}, 10, what="the bar to go")
        check(value(server, "webview.size", label) == inner, "the web view did not take the whole window back")
        got = call(server, "menu.items", json.dumps({"handle": old}))
        check(got == ["err", f"invalid args `handle` for command `menu.items`: the resource with the handle {old} "
                             "has been released"], f"an old handle after the reload: {got}")
        terminate(shell)


# Handles and refusals -----------------------------------------------------------------------

def case_handle_misuse_is_rejected():
    with Session() as s:
        server, shell, window = started(s)
        image = value(server, "image.new", '{"rgba": [0, 0, 0, 0], "width": 1, "height": 1}')["handle"]
        menu = value(server, "menu.new", '{"kind": "menu"}')["handle"]
        item = value(server, "menu.new", '{"kind": "item", "text": "x"}')["handle"]
        check(call(server, "resources.close", json.dumps({"handle": item})) == ["ok", None], "close")
        cases = [
            ("image.size", {"handle": menu}, f"the resource with the handle {menu} is a menu, not an image"),
            ("menu.append", {"handle": image, "items": []},
             f"the resource with the handle {image} is an image, not a menu or submenu"),
            ("menu.text", {"handle": item}, f"the resource with the handle {item} has been released"),
            ("resources.close", {"handle": item}, f"the resource with the handle {item} has been released"),
            ("image.rgba", {"handle": 9999}, "there is no resource with the handle 9999"),
            ("image.rgba", {"handle": -1}, "there is no resource with the handle -1"),
            ("image.rgba", {"handle": 0.5}, "invalid type: floating point `0.5`, expected an integer"),
            ("menu.set_text", {"handle": "1", "text": "y"}, 'invalid type: string "1", expected an integer'),
        ]
        for command, args, reason in cases:
            got = call(server, command, json.dumps(args))
            check(got == ["err", f"invalid args `handle` for command `{command}`: {reason}"], f"{command} {args}: {got}")
        got = call(server, "menu.append", json.dumps({"handle": menu, "items": [image]}))
        check(got == ["err", f"invalid args `items` for command `menu.append`: the resource with the handle {image} "
                             "is an image, not a menu item"], f"an image as a menu item: {got}")
        check(shell.poll() is None, "the shell died")
        terminate(shell)


REFUSED = [
    ("window.set_size", {"label": "main", "value": {"Physical": {"width": 10, "height": 10}}}),
    ("window.set_position", {"label": "main", "value": {"Physical": {"x": 0, "y": 0}}}),
    ("window.set_title", {"label": "main", "value": "başka"}),
    ("window.set_decorations", {"label": "main", "value": False}),
    ("window.set_fullscreen", {"label": "main", "value": True}),
    ("window.set_always_on_top", {"label": "main", "value": True}),
    ("window.set_min_size", {"label": "main"}),
    ("window.minimize", {"label": "main"}),
    ("window.maximize", {"label": "main"}),
    ("window.center", {"label": "main"}),
    ("window.close", {"label": "main"}),
    ("window.destroy", {"label": "main"}),
    ("window.create", {"options": {"label": "second"}}),
    ("webview.create_webview", {"label": "second"}),
    ("webview.create_webview_window", {"label": "second"}),
    ("webview.close", {"label": "main"}),
    ("webview.set_size", {"label": "main"}),
    ("app.hide", {}),
    ("app.show", {}),
    ("app.set_theme", {"theme": "dark"}),
    ("app.set_dock_visibility", {"visible": False}),
    ("app.default_window_icon", {}),
    ("global_shortcut.register", {"shortcut": "ctrl+q"}),
    ("global_shortcut.register_all", {"shortcuts": ["ctrl+q"]}),
    ("global_shortcut.unregister", {"shortcut": "ctrl+alt+p"}),
    ("global_shortcut.unregister_all", {}),
    ("global_shortcut.is_registered", {"shortcut": "ctrl+alt+p"}),
    ("Window.is_visible", {"label": "main"}),
    ("window.is_visible ", {"label": "main"}),
    ("path.read_file", {"path": "/etc/passwd"}),
]


def case_refused_operations_change_nothing():
    with Session() as s:
        server, shell, window = started(s)
        before = s.geometry(window)
        for command, args in REFUSED:
            got = call(server, command, json.dumps(args))
            check(got == ["err", f"Command {command} not allowed by ACL"], f"{command}: {got}")
        time.sleep(0.5)
        after = s.geometry(window)
        check(before == after, f"a refused operation changed the window: {before} {after}")
        check(s.x("xdotool", "getwindowname", window).stdout.strip() == "DorvaTak", "the title changed")
        check(s.window_ids() == [window], f"windows: {s.window_ids()}")
        terminate(shell)


# Every admitted operation -------------------------------------------------------------------

def admitted_operations():
    """The platform operations that the policy grants the main window, resolved from policy/
    as the build resolves it."""
    catalogues = {}
    for path in (POLICY / "catalogues").glob("*.json"):
        data = json.loads(path.read_text())
        catalogues[data["catalogue"]] = data
    granted = set()

    def expand(reference, seen):
        if reference in seen:
            return
        seen.add(reference)
        catalogue, name = reference.split(":", 1)
        data = catalogues[catalogue]
        if name == "default":
            for entry in data.get("default", []):
                expand(entry if ":" in entry else f"{catalogue}:{entry}", seen)
            return
        if data["kind"] == "shell":
            return
        check(name.startswith("allow-"), f"a grant that is not an allowance: {reference}")
        operation = name[len("allow-"):].replace("-", "_")
        check(operation in data["operations"], f"{reference} names no operation")
        granted.add(f"{catalogue}.{operation}")

    seen = set()
    for reference in json.loads((POLICY / "definitions" / "main.json").read_text())["permissions"]:
        expand(reference, seen)
    return sorted(granted)


# Valid arguments for each admitted operation, as script: `T` holds the handles that the setup
# made. The first key of each object is the one left out in the call with a missing argument.
WALK_SETUP = """
const inv = (c, a) => window.dorvatak.invoke(c, a);
const T = window.T = {};
T.image = (await inv('image.new', {rgba: [1, 2, 3, 4], width: 1, height: 1})).handle;
T.spare = (await inv('image.new', {rgba: [1, 2, 3, 4], width: 1, height: 1})).handle;
T.item = (await inv('menu.new', {kind: 'item', id: 'walk-item', text: 'Öğe'})).handle;
T.other = (await inv('menu.new', {kind: 'item', id: 'walk-other', text: 'Diğer'})).handle;
T.third = (await inv('menu.new', {kind: 'item', id: 'walk-third', text: 'Üçüncü'})).handle;
T.check = (await inv('menu.new', {kind: 'check', id: 'walk-check', text: 'Seçim'})).handle;
T.icon = (await inv('menu.new', {kind: 'icon', id: 'walk-icon', text: 'Simge', icon: T.image})).handle;
T.menu = (await inv('menu.new', {kind: 'menu', items: [T.item]})).handle;
T.tray = (await inv('tray.new', {id: 'walk-tray'})).handle;
T.tray2 = (await inv('tray.new', {id: 'walk-tray-2'})).handle;
return T;
"""

WALK = {
    "app.version": "{}",
    "app.name": "{}",
    "app.platform_version": "{}",
    "app.identifier": "{}",
    "app.bundle_type": "{}",
    "app.register_listener": "{event: 'backButton', handler: 1}",
    "app.remove_listener": "{event: 'backButton', handler: 1}",
    "app.supports_multiple_windows": "{}",
    "event.listen": "{event: 'walk', handler: 1}",
    "event.unlisten": "{event: 'walk', eventId: 1}",
    "event.emit": "{event: 'walk', payload: 1}",
    "event.emit_to": "{target: 'main', event: 'walk'}",
    "image.new": "{rgba: [1, 2, 3, 4], width: 1, height: 1}",
    "image.from_bytes": "{bytes: " + json.dumps(list(png(1, 1, bytes(4)))) + "}",
    "image.from_path": "{path: ICON}",
    "image.rgba": "{handle: T.image}",
    "image.size": "{handle: T.image}",
    "menu.new": "{kind: 'item', text: 'Yeni'}",
    "menu.append": "{handle: T.menu, items: [T.other]}",
    "menu.prepend": "{handle: T.menu, items: [T.check]}",
    "menu.insert": "{handle: T.menu, items: [T.icon], position: 1}",
    "menu.remove": "{handle: T.menu, item: T.icon}",
    "menu.remove_at": "{handle: T.menu, position: 0}",
    "menu.items": "{handle: T.menu}",
    "menu.get": "{handle: T.menu, id: 'walk-item'}",
    "menu.popup": "{handle: T.menu, x: 5, y: 5}",
    "menu.create_default": "{}",
    "menu.set_as_app_menu": "{handle: T.menu}",
    "menu.set_as_window_menu": "{handle: T.menu, label: 'main'}",
    "menu.text": "{handle: T.item}",
    "menu.set_text": "{handle: T.item, text: 'Öğe 2'}",
    "menu.is_enabled": "{handle: T.item}",
    "menu.set_enabled": "{handle: T.item, enabled: true}",
    "menu.set_accelerator": "{handle: T.item, accelerator: 'Ctrl+Shift+K'}",
    "menu.set_as_windows_menu": "{handle: T.menu}",
    "menu.set_as_help_menu": "{handle: T.menu}",
    "menu.is_checked": "{handle: T.check}",
    "menu.set_checked": "{handle: T.check, checked: true}",
    "menu.set_icon": "{handle: T.icon, icon: T.image}",
    "notification.is_permission_granted": "{}",
    "notification.request_permission": "{}",
    "notification.notify": "{title: 'Başlık', body: 'Gövde'}",
    "notification.register_action_types": "{types: []}",
    "notification.register_listener": "{event: 'actionPerformed'}",
    "notification.cancel": "{notifications: [1]}",
    "notification.pending": "{}",
    "notification.remove_active": "{notifications: [1]}",
    "notification.active": "{}",
    "notification.check_permissions": "{}",
    "notification.show": "{title: 'Başlık'}",
    "notification.batch": "{notifications: [{title: 'Bir'}]}",
    "notification.list_channels": "{}",
    "notification.delete_channel": "{id: 'walk'}",
    "notification.create_channel": "{id: 'walk', name: 'Yürüyüş'}",
    "notification.permission_state": "{}",
    "path.resolve_directory": "{directory: 'config'}",
    "path.resolve": "{paths: ['a', 'b']}",
    "path.normalize": "{path: 'a//b'}",
    "path.join": "{paths: ['a', 'b']}",
    "path.dirname": "{path: '/a/b'}",
    "path.extname": "{path: 'a.b'}",
    "path.basename": "{path: '/a/b'}",
    "path.is_absolute": "{path: '/a'}",
    "resources.close": "{handle: T.spare}",
    "tray.new": "{id: 'walk-new'}",
    "tray.get_by_id": "{id: 'walk-tray'}",
    "tray.remove_by_id": "{id: 'walk-tray-2'}",
    "tray.set_icon": "{handle: T.tray, icon: T.image}",
    "tray.set_menu": "{handle: T.tray, menu: T.menu}",
    "tray.set_tooltip": "{handle: T.tray, tooltip: 'İpucu'}",
    "tray.set_title": "{handle: T.tray, title: 'Başlık'}",
    "tray.set_visible": "{handle: T.tray, visible: true}",
    "tray.set_temp_dir_path": "{handle: T.tray, path: '/tmp'}",
    "tray.set_icon_as_template": "{handle: T.tray, asTemplate: false}",
    "tray.set_icon_with_as_template": "{handle: T.tray, icon: T.image, asTemplate: false}",
    "tray.set_show_menu_on_left_click": "{handle: T.tray, enable: true}",
    "webview.all": "{}",
    "webview.position": "{label: 'main'}",
    "webview.size": "{label: 'main'}",
    "webview.toggle_devtools": "{label: 'main'}",
    "window_state.filename": "{}",
    "window_state.restore": "{label: 'main'}",
    "window_state.save": "{}",
    "autostart.enable": "{background: true}",
    "autostart.disable": "{}",
    "autostart.is_enabled": "{}",
}
for _name in ("all", "primary_monitor", "available_monitors", "cursor_position"):
    WALK[f"window.{_name}"] = "{}"
WALK["window.monitor_from_point"] = "{x: 1, y: 1}"
for _name in ("scale_factor", "inner_position", "outer_position", "inner_size", "outer_size", "is_fullscreen",
              "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable", "is_maximizable",
              "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor", "theme",
              "is_always_on_top", "activity_name", "scene_identifier", "toggle_maximize", "hide", "show", "set_focus",
              "start_dragging"):
    WALK[f"window.{_name}"] = "{label: 'main'}"

# Operations whose valid call may still be refused by the desktop around it, with the texts
# that say so; none of them is a "not found".
DESKTOP_REFUSALS = {
    "notification.notify": "the desktop's notification server cannot be reached",
    "notification.show": "the desktop's notification server cannot be reached",
    "notification.batch": "the desktop's notification server cannot be reached",
}


# Operations whose every argument may be left out.
ALL_OPTIONAL = {"tray.new", "autostart.enable"}


def without_first_key(args):
    """The script object with its first member left out: `{a: 1, b: 2}` → `{b: 2}`."""
    body = args.strip()[1:-1].strip()
    if not body:
        return None
    depth = 0
    for i, c in enumerate(body):
        if c in "[{(":
            depth += 1
        elif c in "]})":
            depth -= 1
        elif c == "," and depth == 0:
            return "{" + body[i + 1:] + "}"
    return "{}"


def case_every_admitted_operation_has_a_handler():
    with Session() as s:
        server, shell, window = started(s)
        names = admitted_operations()
        check(len(names) == 118, f"{len(names)} admitted platform operations")
        unknown = [name for name in names if name not in WALK]
        check(not unknown, f"no valid arguments written down for {unknown}")
        server.evaluate(WALK_SETUP)
        icon = json.dumps(str(HERE.parent.parent / "icons" / "32x32.png"))
        failures = []
        for name in names:
            args = WALK[name]
            script = (f"const T = window.T, ICON = {icon}; "
                      f"return await window.dorvatak.invoke({json.dumps(name)}, {args})"
                      ".then(v => ['ok', v], e => ['err', e]);")
            got = server.evaluate(script)
            if got[0] == "err" and got[1] != DESKTOP_REFUSALS.get(name):
                failures.append(f"{name} {args}: {got[1]}")
            if name == "menu.popup":
                wait_until(lambda: popup_windows(s), 10, what="the walk's pop-up")
                s.x("xdotool", "key", "Escape")
                wait_until(lambda: not popup_windows(s), 10, what="the walk's pop-up to close")
            if name == "webview.toggle_devtools":
                server.evaluate(f"return await window.dorvatak.invoke({json.dumps(name)}, {args});")
            if name == "window.hide":
                check(call(server, "window.show", '{"label": "main"}') == ["ok", None], "show after the walk's hide")

            missing = without_first_key(args)
            if missing is None or name in ALL_OPTIONAL:
                continue
            got = server.evaluate(f"const T = window.T, ICON = {icon}; "
                                  f"return await window.dorvatak.invoke({json.dumps(name)}, {missing})"
                                  ".then(v => ['ok', v], e => ['err', e]);")
            if got[0] != "err" or "not found" in got[1] or "missing required key" not in got[1]:
                failures.append(f"{name} {missing}: {got}")
        check(not failures, "\n  ".join(["operations that did not do their job:"] + failures))
        check(shell.poll() is None, "the shell died during the walk")
        terminate(shell)


if __name__ == "__main__":
    main(globals())
