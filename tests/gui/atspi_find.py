#!/usr/bin/python3
"""Finds a control shown in a process's windows by its role and accessible name, as a screen reader
sees them, and prints the screen position of its centre as "X Y"; exits 1 when none is shown. Debian's
own Python, which has the AT-SPI bindings.

    atspi_find.py PID ROLE NAME     (ROLE: an AT-SPI role name such as "page tab" or "push button")
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Windows are shallow; the bound keeps a stray deep tree from making a search slow.
MAX_DEPTH = 16


def shown(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def find(node, role, name, depth=0):
    if depth > MAX_DEPTH:
        return None
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None or not shown(child):
            continue
        if child.get_role_name() == role and child.get_name() == name:
            return child
        found = find(child, role, name, depth + 1)
        if found is not None:
            return found
    return None


def main():
    pid, role, name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        found = find(app, role, name)
        if found is not None:
            box = found.get_extents(Atspi.CoordType.SCREEN)
            if box.width > 0 and box.height > 0:
                print(box.x + box.width // 2, box.y + box.height // 2)
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
