#!/usr/bin/env python3
"""Writes a preferences file with a few reminders, as a user's stored queue would be."""
import datetime
import plistlib
import sys

path = sys.argv[1]
now = datetime.datetime.utcnow()  # plistlib writes naive datetimes as UTC
reminders = [
    ("Water the plants", datetime.timedelta(minutes=30)),
    ("Call Alice about the trip", datetime.timedelta(days=2, hours=3)),
    ("Back up the laptop", datetime.timedelta(hours=5, minutes=20)),
]
prefs = {
    "reminderQueue": [now + delta for _, delta in reminders],
    "reminderDescriptions": [text for text, _ in reminders],
    "sortType": 1,
    # A user who turned the preferences window off for starts at login: the tests start Dorvane as
    # the autostart entry does, so only the tray shows.
    "hidePreferencesAtLogin": True,
}
with open(path, "wb") as f:
    plistlib.dump(prefs, f, fmt=plistlib.FMT_BINARY)
