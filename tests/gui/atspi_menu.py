#!/usr/bin/python3
"""Moves through the open menu with the Down key until the row with the given name has the focus, as a
screen reader follows it (Qt's accessibility tree, reached through AT-SPI); exits 1 when a whole turn
of the menu passes without it or nothing answers in time. Debian's own Python, which has the AT-SPI
bindings.

    atspi_menu.py PID NAME
    atspi_menu.py PID NAME --described  and then: its description is the due date and countdown of the
                                        two rows above it, to the minute, and a change of its minute is
                                        told
    atspi_menu.py PID NAME --described --quiet SECONDS
                                        and first: resting on it that long, at most two changes of its
                                        description are told (the countdown goes by the minute, the
                                        seconds only on screen)
    Always: no object without a name takes the focus on the way (Orca would say "list" and nothing).
    atspi_menu.py PID --registered      exits 0 once that process is on the accessibility bus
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
    if not rows:
        return None
    parent = rows[0].get_parent()
    # A row of the entries' list: the menu is the list's parent.
    return parent.get_parent() if parent is not None and parent.get_role_name() == "list" else parent


def focused_row(menu):
    """The focused row of the menu, looking into the entries' list (never focused itself) too."""
    for i in range(menu.get_child_count()):
        row = menu.get_child_at_index(i)
        if row is None:
            continue
        if row.get_role_name() == "list":
            inner = focused_row(row)
            if inner is not None:
                return inner
        elif row.get_state_set().contains(Atspi.StateType.FOCUSED):
            return row
    return None


def wait_for_focus(menu, unlike):
    """The name of the focused row once it is another than `unlike`; None when none comes in time."""
    deadline = time.monotonic() + DEADLINE_SECONDS
    while time.monotonic() < deadline:
        row = focused_row(menu)
        name = row.get_name() if row is not None else None
        if name is not None and name != unlike:
            return name
        time.sleep(0.05)
    return None


def expected_description(date, countdown):
    """What an entry says of itself: "Due <date>[, repeating], <countdown to the minute>"."""
    repeating = date.startswith("\u2022\u2022 ")
    if repeating:
        date = date.strip("\u2022 ")
    return f"Due {date}{', repeating' if repeating else ''}, {countdown}"


def described(row):
    """The row's description, once it reads as the two rows above it (a tick may fall between reads)."""
    parent = row.get_parent()
    at = row.get_index_in_parent()
    if parent is None or parent.get_role_name() != "list" or at < 2:
        print(f"atspi_menu: {row.get_name()!r} is not an entry of the list", file=sys.stderr)
        return None
    deadline = time.monotonic() + DEADLINE_SECONDS
    while time.monotonic() < deadline:
        date, countdown = parent.get_child_at_index(at - 2).get_name(), parent.get_child_at_index(at - 1).get_name()
        description = row.get_description()
        if description == expected_description(date, countdown) and "second" not in description:
            return description
        time.sleep(0.05)
    print(f"atspi_menu: {row.get_name()!r} is described as {row.get_description()!r}", file=sys.stderr)
    return None


def description_changes(row, changes, was):
    """Whether a change of the row's description is told (not only found by asking) before the deadline."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + DEADLINE_SECONDS
    while time.monotonic() < deadline:
        if any(source.get_name() == row.get_name() and text != was for source, text in changes):
            return True
        context.iteration(False)
        time.sleep(0.02)
    print(f"atspi_menu: no change of {row.get_name()!r}'s description was told", file=sys.stderr)
    return False


def quiet(row, changes, seconds):
    """Rests on the row that long; true when at most two changes of its description were told."""
    context = GLib.MainContext.default()
    name = row.get_name()
    start = len(changes)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        context.iteration(False)
        time.sleep(0.02)
    told = [text for source, text in changes[start:] if source.get_name() == name]
    print(f"atspi_menu: resting {seconds} s on {name!r}: {len(told)} description changes told {told!r}")
    return len(told) <= 2


def select(pid, wanted, describe=False, rest=None):
    # Registered early: Qt tells of changes only once it has heard of a listener.
    changes = []
    unnamed = []

    def changed(event):
        if event.source.get_process_id() == pid:
            changes.append((event.source, event.source.get_description()))

    def focused(event):
        if event.detail1 and event.source.get_process_id() == pid and not event.source.get_name():
            unnamed.append(event.source.get_role_name())

    listener = Atspi.EventListener.new(changed)
    if describe:
        listener.register("object:property-change:accessible-description")
    focus_listener = Atspi.EventListener.new(focused)
    focus_listener.register("object:state-changed:focused")
    try:
        found = walk(pid, wanted, describe, rest, changes)
    finally:
        focus_listener.deregister("object:state-changed:focused")
    if unnamed:
        print(f"atspi_menu: objects without a name took the focus: {unnamed!r}", file=sys.stderr)
        return False
    return found


def walk(pid, wanted, describe, rest, changes):
    menu = open_menu_of(pid)
    if menu is None:
        print(f"atspi_menu: no row of an open menu took the focus in {DEADLINE_SECONDS} s", file=sys.stderr)
        return False
    first = name = wait_for_focus(menu, None)
    while name is not None:
        if name == wanted:
            if not describe:
                return True
            row = focused_row(menu)
            was = described(row)
            if was is None or (rest is not None and not quiet(row, changes, rest)):
                return False
            return description_changes(row, changes, was)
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
    options = sys.argv[3:]
    rest = float(options[options.index("--quiet") + 1]) if "--quiet" in options else None
    return 0 if select(pid, sys.argv[2], "--described" in options, rest) else 1


if __name__ == "__main__":
    sys.exit(main())
