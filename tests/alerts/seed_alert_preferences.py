#!/usr/bin/env python3
"""Writes a preferences file with one reminder coming due a few seconds from now, to see its alert.
   seed_alert_preferences.py PATH once|repeating [RICH_TEXT_ARCHIVE]"""
import datetime
import plistlib
import sys

path, kind = sys.argv[1], sys.argv[2]
rtf = open(sys.argv[3], "rb").read() if len(sys.argv) > 3 else b""
due = datetime.datetime.utcnow() + datetime.timedelta(seconds=4)  # plistlib writes naive datetimes as UTC
repeating = kind == "repeating"
prefs = {
    "reminderQueue": [due],
    "reminderDescriptions": ["Water the plants on the balcony" if repeating else "Dentist at 3 pm"],
    "reminderRTFs": [rtf],
    "reminderIntervals": [[0, 1, 0, 0] if repeating else [0, 0, 0, 0]],
    "reminderSendEmail": [repeating],
    "reminderSendSMS": [True],
    "sortType": 1,
}
with open(path, "wb") as f:
    plistlib.dump(prefs, f, fmt=plistlib.FMT_BINARY)
