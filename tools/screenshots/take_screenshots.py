#!/usr/bin/env python3
"""Takes the README's pictures of the window under Xvfb, through the end-to-end harness.

    take_screenshots.py OUT_DIR      (run inside tests/e2e/sandbox.sh; see take_screenshots.sh)

No application server runs and the sandbox has no network, so the window shows the shell's
own placeholder page, whatever origin the build loads. The pictures: the window in its
normal presentation with the window manager's frame, and the same page in compact mode,
which the test drives through the web inspector as the page itself would.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "e2e"))

from harness import Session, check, run, terminate, wait_until  # noqa: E402
from devtools_client import Inspector  # noqa: E402

PLACEHOLDER_BACKGROUND = "0F1226"
COMPACT_SIZE = (360, 120)


def crop(session, shot, left, top, width, height, out):
    run("convert", str(shot), "-crop", f"{width}x{height}+{left}+{top}", "+repage", "-strip", str(out))
    print(out)


def outer_rectangle(session, window):
    g = session.geometry(window)
    left, right, top, bottom = session.frame_extents(window)
    return g["outer_x"], g["outer_y"], g["width"] + left + right, g["height"] + top + bottom


def main(out_dir):
    out_dir.mkdir(parents=True, exist_ok=True)
    with Session() as s:
        shell = s.launch(extra_env={"WEBKIT_INSPECTOR_HTTP_SERVER": "127.0.0.1:9222"})
        window = s.find_window()
        page = Inspector()
        wait_until(lambda: page.evaluate("location.href") == "dorvatak://localhost/", 30, what="the placeholder")

        def drawn(width, height):
            g = s.geometry(window)
            if (g["width"], g["height"]) != (width, height):
                return None
            shot = s.screenshot(s.root / "shot.png")
            return shot if s.pixel(shot, g["x"] + 4, g["y"] + 4) == PLACEHOLDER_BACKGROUND else None

        shot = wait_until(lambda: drawn(1280, 840), 30, 0.5, what="the placeholder on screen")
        crop(s, shot, *outer_rectangle(s, window), out_dir / "placeholder.png")

        width, height = COMPACT_SIZE
        page.evaluate(f"window.dorvatak.invoke('compact_window', {{width: {width}, height: {height}}})")
        wait_until(lambda: s.frame_extents(window) == (0, 0, 0, 0), 10, what="compact mode")
        shot = wait_until(lambda: drawn(width, height), 30, 0.5, what="the compact window on screen")
        crop(s, shot, *outer_rectangle(s, window), out_dir / "compact.png")

        status, _, err = terminate(shell)
        check(status == 0, f"the shell ended with {status}: {err}")


if __name__ == "__main__":
    main(Path(sys.argv[1]).resolve())
