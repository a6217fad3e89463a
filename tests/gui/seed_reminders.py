#!/usr/bin/env python3
"""Writes a preferences file with COUNT reminders spread over the coming weeks, none due soon.
   seed_reminders.py PATH COUNT"""
import datetime
import plistlib
import sys

path, count = sys.argv[1], int(sys.argv[2])
now = datetime.datetime.utcnow()  # plistlib writes naive datetimes as UTC
due = [now + datetime.timedelta(hours=1, minutes=37 * i, seconds=i % 60) for i in range(count)]
prefs = {
    "reminderQueue": due,
    "reminderDescriptions": [f"Reminder number {i}: a text of everyday length" for i in range(count)],
    "sortType": 1,
}
with open(path, "wb") as f:
    plistlib.dump(prefs, f, fmt=plistlib.FMT_BINARY)
