#!/usr/bin/python3
"""Lists the texts of a Dorvane running in the pseudo-locale (en@pseudo) that did not come through the
catalog: every window's title, labels, buttons, boxes, tabs, menu rows, combo boxes' rows and tool
tips, read from Qt's accessibility tree over AT-SPI. A text from the catalog is bracketed
("[Šñöözé~~]"); one without brackets was never marked or was built outside the catalog. Exits 1 when any is found, 2 when the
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
# Dates and times come from the locale's formats (the tests run under C.UTF-8), not from the catalog: a
# text made only of the C locale's month and day names, AM/PM and numbers is one of them.
DATE_WORDS = re.compile(
    r"^(?:[\W\d_]|\b(?:January|February|March|April|May|June|July|August|September|October|November"
    r"|December|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Oct|Nov|Dec|Monday|Tuesday|Wednesday|Thursday|Friday"
    r"|Saturday|Sunday|Mon|Tue|Wed|Thu|Fri|Sat|Sun|AM|PM)\b)*$")


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None

# Lines with only names in them: the program's name and version, a library's name and version beside
# its licence's identifier ("libxcb — MIT", "Qt 6.4.2 — LGPL-3.0"), as the About box lists them.
NAME_LINE = re.compile(r"^(?:Dorvane \d[\w.~+-]*|[\w.+'-]+(?: \d[\w.]*)? — (?:[A-Z][A-Z0-9.+]*|[A-Z][A-Za-z]*-[\w.+-]+))$")

# Descriptions that are no words of ours: Qt's own mark of a combo box's separator row, and the sample
# paths and addresses shown in empty fields.
NOT_WORDS = re.compile(r"^(?:separator|/\S*|\w+://\S*)$")

# A combo box's rows, read while its list is closed; those that are no words to translate: protocols'
# and methods' names (STARTTLS, CRAM-MD5), file names (soft_chime.wav) and carriers' domains with the
# carrier's name ("vtext.com (Verizon)").
COMBO_ROW_NAMES = re.compile(r"^(?:[A-Z0-9-]+|[\w.-]+\.[a-z0-9]+|[\w.-]+\.[a-z]{2,} \(.*\))$")


def without_name_lines(text):
    return "\n".join(line for line in text.split("\n") if not NAME_LINE.match(line.strip())).strip()


def bracketed(text):
    # A text may hold several catalog texts ("[À~]\n[ß~]") and one may run over several lines or
    # paragraphs: outside the bracketed parts no word may be left.
    return "[" in text and NO_WORDS.match(re.sub(r"\[[^\]]*\]", " ", text)) is not None


def walk(node, window, found, depth=0, combo=False):
    if node is None or depth > 40:
        return
    try:
        role = node.get_role()
        name = node.get_name() or ""
        # Tool tips and accessible descriptions: the program's own words on any control.
        description = node.get_description() or ""
        showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:  # a widget gone while walking
        return
    if role in (Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.WINDOW):
        window = name
    if NOT_WORDS.match(description.strip()):
        description = ""
    row = combo and role in (Atspi.Role.LIST_ITEM, Atspi.Role.MENU_ITEM)
    if row and COMBO_ROW_NAMES.match(name.strip()):
        name = ""
    for what, shown, roles in (("", name, ROLES), (" (description)", description, None)):
        text = without_name_lines(shown.strip())
        chosen = ((roles is None or role in roles or row) and (showing or row) and text and text not in NAMES
                  and not NO_WORDS.match(text) and not DATE_WORDS.match(text))
        if chosen and not bracketed(text):
            found.append("in %r, %s%s: %r" % (window, node.get_role_name(), what, shown))
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), window, found, depth + 1, combo or role == Atspi.Role.COMBO_BOX)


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
