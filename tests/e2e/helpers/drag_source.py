#!/usr/bin/env python3
"""A GTK window that offers files for dragging as a file manager does: the drag carries
`text/uri-list` with one file:// URI per file (GTK's own uri targets). It sits at the top left
of the screen; a press in it and a move out start the drag.

    drag_source.py <file>...

Prints "ready" once it is on screen, and "sent <target>" each time a drop target asked for
the data.
"""
import sys
from pathlib import Path

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

uris = [Path(name).resolve().as_uri() for name in sys.argv[1:]]
window = Gtk.Window(title="drag source")
window.set_default_size(200, 200)
window.move(0, 0)
area = Gtk.EventBox()
area.add(Gtk.Label(label="files"))
window.add(area)
targets = Gtk.TargetList.new([])
targets.add_uri_targets(0)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
area.drag_source_set_target_list(targets)


def give(_widget, _context, data, _info, _time):
    data.set_uris(uris)
    print("sent", data.get_target().name(), flush=True)


area.connect("drag-data-get", give)
window.connect("map-event", lambda *_: print("ready", flush=True))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
