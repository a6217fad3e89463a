#!/usr/bin/python3
"""Moves through the open menu with the Down key until the row with the given name has the focus, as a
screen reader follows it (Qt's accessibility tree, reached through AT-SPI); exits 1 when a whole turn
of the menu passes without it or nothing answers in time. Debian's own Python, which has the AT-SPI
bindings.

    atspi_menu.py PID NAME
    atspi_menu.py PID --registered     exits 0 once that process is on the accessibility bus
"""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# An open menu is not among the application's windows in the tree: the first focus event Qt sends
# for one of its rows leads to it. Qt sends events only once it has heard of the listener, so until
# the first one comes, Down is pressed again at this interval (harmless: the rows are then read from
# the tree, not counted).
REPEAT_SECONDS = 1.0
# Every wait, generous for a loaded machine: each ends as soon as its condition holds.
DEADLINE_SECONDS = 90


def registered(pid):
    desktop = Atspi.get_desktop(0)
    return any(
        app is not None and app.get_process_id() == pid
        for app in (desktop.get_child_at_index(i) for i in range(desktop.get_child_count()))
    )


def down():
    subprocess.run(["xdotool", "key", "Down"], check=True)


def open_menu_of(pid):
    """The open menu's accessible, from the first row that takes the focus."""
    rows = []

    def focused(event):
        if event.detail1 and event.source.get_role_name() == "menu item" and event.source.get_process_id() == pid:
            rows.append(event.source)

    listener = Atspi.EventListener.new(focused)
    listener.register("object:state-changed:focused")
    context = GLib.MainContext.default()
    deadline = time.monotonic() + DEADLINE_SECONDS
    while not rows and time.monotonic() < deadline:
        down()
        pressed = time.monotonic()
        while not rows and time.monotonic() - pressed < REPEAT_SECONDS:
            context.iteration(False)
            time.sleep(0.02)
    listener.deregister("object:state-changed:focused")
    return rows[0].get_parent() if rows else None


def focused_row(menu):
    for i in range(menu.get_child_count()):
        row = menu.get_child_at_index(i)
        if row is not None and row.get_state_set().contains(Atspi.StateType.FOCUSED):
            return row.get_name()
    return None


def wait_for_focus(menu, unlike):
    """The name of the focused row once it is another than `unlike`; None when none comes in time."""
    deadline = time.monotonic() + DEADLINE_SECONDS
    while time.monotonic() < deadline:
        name = focused_row(menu)
        if name is not None and name != unlike:
            return name
        time.sleep(0.05)
    return None


def select(pid, wanted):
    menu = open_menu_of(pid)
    if menu is None:
        print(f"atspi_menu: no row of an open menu took the focus in {DEADLINE_SECONDS} s", file=sys.stderr)
        return False
    first = name = wait_for_focus(menu, None)
    while name is not None:
        if name == wanted:
            return True
        down()
        name = wait_for_focus(menu, name)
        if name == first:
            print(f"atspi_menu: the menu has no row {wanted!r}", file=sys.stderr)
            return False
    print(f"atspi_menu: the focus did not move on in {DEADLINE_SECONDS} s", file=sys.stderr)
    return False


def main():
    pid = int(sys.argv[1])
    if sys.argv[2] == "--registered":
        return 0 if registered(pid) else 1
    return 0 if select(pid, sys.argv[2]) else 1


if __name__ == "__main__":
    sys.exit(main())
