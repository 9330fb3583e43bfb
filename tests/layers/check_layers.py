#!/usr/bin/env python3
"""Who may include whom. The portable core (src/core, with the interfaces it needs of a
desktop in src/core/desktop) includes no toolkit, engine or system-desktop header and no
header of a backend, so that another backend can sit beside the GTK one; only
src/platform/<backend>/ may. Its include path (src/core alone) already refuses an include of a
backend's header; this is the second guard, and the one that sees the desktop's libraries.
Prints each include that crosses a layer and exits 1 when there is one."""
import re
import sys
from pathlib import Path

SRC = Path(sys.argv[1])
# Headers of the desktop's libraries: the toolkit, the engine, GLib and its siblings, X11,
# the notification and status-icon libraries.
DESKTOP = re.compile(r'#\s*include\s*<(gtk|gdk|glib|gio|gobject|webkit2?|jsc|libnotify|libdbusmenu|X11|libsoup)[^>]*>')
BACKEND = re.compile(r'#\s*include\s*"(platform|front|main)/')

crossings = []
portable = sorted((SRC / "core").rglob("*.[ch]pp"))
for path in portable:
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if DESKTOP.search(line) or BACKEND.search(line):
            crossings.append(f"{path.relative_to(SRC.parent)}:{number}: {line.strip()}")
print("\n".join(crossings) if crossings else f"{len(portable)} portable files include no desktop or backend header")
sys.exit(1 if crossings else 0)
