#!/usr/bin/python3
"""An independent reading of an iCalendar file for the calendar tests: every occurrence starting in
[start, end) as "<UID> <seconds since 1970>", one a line, sorted, by python3-icalendar and
python3-recurring-ical-events. Floating times and all-day dates are read in the zone given."""
import datetime
import sys
import zoneinfo

import icalendar
import recurring_ical_events

path, start, end, zone = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), zoneinfo.ZoneInfo(sys.argv[4])
with open(path, "rb") as f:
    calendar = icalendar.Calendar.from_ical(f.read())
utc = datetime.timezone.utc
window = (datetime.datetime.fromtimestamp(start, utc) - datetime.timedelta(days=2),
          datetime.datetime.fromtimestamp(end, utc) + datetime.timedelta(days=2))
lines = set()
for event in recurring_ical_events.of(calendar).between(*window):
    if str(event.get("STATUS", "")).upper() == "CANCELLED":
        continue
    when = event["DTSTART"].dt
    if not isinstance(when, datetime.datetime):
        when = datetime.datetime(when.year, when.month, when.day, tzinfo=zone)
    elif when.tzinfo is None:
        when = when.replace(tzinfo=zone)
    seconds = int(when.timestamp())
    if start <= seconds < end:
        lines.add("%s %d" % (event["UID"], seconds))
print("\n".join(sorted(lines)))
