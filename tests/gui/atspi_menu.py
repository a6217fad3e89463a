#!/usr/bin/python3
"""Moves through the open menu with the Down key until the row with the given name has the focus, as a
screen reader announces it (AT-SPI focus events, which Qt sends for every row it selects); exits 1 when
a whole turn of the menu passes without it. Debian's own Python, which has the AT-SPI bindings.

    atspi_menu.py PID NAME
"""
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Per key press; generous, as the wait ends with the event, not with the time.
STEP_SECONDS = 20


def main():
    pid, wanted = int(sys.argv[1]), sys.argv[2]
    loop = GLib.MainLoop()
    outcome = {"found": False, "first": None, "timer": None}

    def press():
        if outcome["timer"] is not None:
            GLib.source_remove(outcome["timer"])
        outcome["timer"] = GLib.timeout_add_seconds(STEP_SECONDS, timed_out)
        subprocess.run(["xdotool", "key", "Down"], check=True)

    def timed_out():
        print(f"atspi_menu: no row took the focus after Down (looking for {wanted!r})", file=sys.stderr)
        outcome["timer"] = None
        loop.quit()
        return False

    def focused(event):
        if not event.detail1 or event.source.get_role_name() != "menu item":
            return
        if event.source.get_process_id() != pid:
            return
        name = event.source.get_name()
        if name == wanted:
            outcome["found"] = True
            loop.quit()
        elif name == outcome["first"]:
            print(f"atspi_menu: the menu has no row {wanted!r}", file=sys.stderr)
            loop.quit()
        else:
            if outcome["first"] is None:
                outcome["first"] = name
            GLib.idle_add(lambda: press() and False)

    listener = Atspi.EventListener.new(focused)
    listener.register("object:state-changed:focused")
    GLib.idle_add(lambda: press() and False)
    loop.run()
    return 0 if outcome["found"] else 1


if __name__ == "__main__":
    sys.exit(main())
