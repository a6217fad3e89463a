#!/usr/bin/env python3
"""For measuring beside KAlarm (installed by hand; no dependency of ours): writes KAlarm's configuration for
file calendars (no Akonadi) and a calendar of COUNT display alarms at the same times as seed_reminders.py.
   seed_kalarm.py CONFIG_HOME DATA_HOME COUNT"""
import datetime
import os
import sys

config, data, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
folder = os.path.join(data, "kalarm")
os.makedirs(folder, exist_ok=True)
os.makedirs(config, exist_ok=True)
with open(os.path.join(config, "kalarmrc"), "w") as f:
    f.write("[General]\nAutoHideSystemTray=0\nAutoStart=false\nBackend=FileResources\n")
groups = ["[General]\nLastId=3\n"]
for n, (kind, name) in enumerate([("Active", "calendar.ics"), ("Archived", "expired.ics"),
                                  ("Template", "template.ics")], start=1):
    groups.append(f"[Resource_{n}]\nAlarmTypes={kind}\nName={kind}\nPath={os.path.join(folder, name)}\n"
                  f"Type=File\nEnabled={kind}\nStandard={kind}\nReadOnly=false\nId={n}\n")
with open(os.path.join(config, "kalarmresources"), "w") as f:
    f.write("\n".join(groups))

def calendar(events):
    return ("BEGIN:VCALENDAR\r\nPRODID:-//K Desktop Environment//NONSGML KAlarm 3.5.4.2//EN\r\n"
            "VERSION:2.0\r\nX-KDE-ICAL-IMPLEMENTATION-VERSION:1.0\r\nX-KDE-KALARM-VERSION:2.7.0\r\n" +
            "".join(events) + "END:VCALENDAR\r\n")

now = datetime.datetime.now()  # KAlarm's DTSTART is local time
stamp = datetime.datetime.utcnow().strftime("%Y%m%dT%H%M%SZ")
events = []
for i in range(count):
    due = now + datetime.timedelta(hours=1, minutes=37 * i, seconds=i % 60)
    events.append(
        "BEGIN:VEVENT\r\n"
        f"DTSTAMP:{stamp}\r\nCREATED:{stamp}\r\nUID:KAlarm-seed-{i}\r\nSEQUENCE:0\r\nLAST-MODIFIED:{stamp}\r\n"
        "X-KDE-KALARM-TYPE:ACTIVE\r\nX-KDE-KALARM-FLAGS:LOCAL\r\n"
        f"DTSTART:{due.strftime('%Y%m%dT%H%M%S')}\r\nDURATION:PT0S\r\n"
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:PT0S\r\n"
        f"DESCRIPTION:Reminder number {i}: a text of everyday length\r\nEND:VALARM\r\n"
        "END:VEVENT\r\n")
for name, content in [("calendar.ics", events), ("expired.ics", []), ("template.ics", [])]:
    with open(os.path.join(folder, name), "w") as f:
        f.write(calendar(content))
