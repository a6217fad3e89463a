#!/usr/bin/python3
"""Lists the texts of a Dorvane running in the pseudo-locale (en@pseudo) that did not come through the
catalog: every window's title, labels, buttons, boxes, tabs and menu rows, read from Qt's
accessibility tree over AT-SPI. A text from the catalog is bracketed ("[Šñöözé~~]"); one without
brackets was never marked or was built outside the catalog. Exits 1 when any is found, 2 when the
process is not on the accessibility bus in time. Debian's own Python, which has the AT-SPI bindings.

    untranslated_texts.py PID
"""
import re
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

DEADLINE_SECONDS = 60
# Where people read a text the program chose; the user's own texts (entries, reminders) are not here.
ROLES = {
    Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.WINDOW, Atspi.Role.LABEL, Atspi.Role.PUSH_BUTTON,
    Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON, Atspi.Role.PAGE_TAB, Atspi.Role.MENU_ITEM,
    Atspi.Role.MENU, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM, Atspi.Role.TOGGLE_BUTTON,
    Atspi.Role.GROUPING, Atspi.Role.PANEL,
}
# Texts with nothing to translate: numbers, times, punctuation, and the program's own name.
NO_WORDS = re.compile(r"^[\W\d_]*$")
NAMES = {"Dorvane"}


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def bracketed(text):
    # A text may hold several catalog texts ("[À~]\n[ß~]") and one may run over several lines or
    # paragraphs: outside the bracketed parts no word may be left.
    return "[" in text and NO_WORDS.match(re.sub(r"\[[^\]]*\]", " ", text)) is not None


def walk(node, window, found, depth=0):
    if node is None or depth > 40:
        return
    try:
        role = node.get_role()
        name = node.get_name() or ""
        showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:  # a widget gone while walking
        return
    if role in (Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.WINDOW):
        window = name
    text = name.strip()
    chosen = role in ROLES and showing and text and text not in NAMES and not NO_WORDS.match(text)
    if chosen and not bracketed(text):
        found.append("in %r, %s: %r" % (window, node.get_role_name(), name))
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), window, found, depth + 1)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    pid = int(sys.argv[1])
    deadline = time.monotonic() + DEADLINE_SECONDS
    app = application(pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.2)
        app = application(pid)
    if app is None:
        print("process %d is not on the accessibility bus" % pid, file=sys.stderr)
        sys.exit(2)
    found = []
    for i in range(app.get_child_count()):
        walk(app.get_child_at_index(i), "", found)
    for line in sorted(set(found)):
        print(line)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
