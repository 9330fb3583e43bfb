#!/usr/bin/env python3
"""Prints, as JSON, the labels of the menu items on screen in the program with the given
process id, as the desktop's accessibility service reads them from the program's toolkit:
what a context menu offers, without reading pixels. Prints [] when no menu is shown, and
null while the program is not on the accessibility bus."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MENU_ITEM_ROLES = {Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM}


def showing(accessible):
    return accessible.get_state_set().contains(Atspi.StateType.SHOWING)


def items_of(accessible, found, depth=0):
    if depth > 40:
        return
    try:
        role = accessible.get_role()
        if role in MENU_ITEM_ROLES and showing(accessible):
            found.append(accessible.get_name())
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            if child is not None:
                items_of(child, found, depth + 1)
    except gi.repository.GLib.Error:
        pass  # an object that went away while it was read


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    found = None
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        try:
            if app.get_process_id() != pid:
                continue
        except gi.repository.GLib.Error:
            continue
        found = found or []
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            # A context menu is a pop-up window of its own.
            if window is not None and window.get_role() in (Atspi.Role.WINDOW, Atspi.Role.MENU) and showing(window):
                items_of(window, found)
    print(json.dumps(found))


if __name__ == "__main__":
    main()
