#pragma once

#include "plist/Value.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <string>

namespace platform {

// Our instants (seconds since 2001 UTC) as the local date and time the editors show, and back.
QDateTime toLocalDateTime(plist::Date date);
plist::Date fromDateTime(const QDateTime& dateTime);

// The display formats of the editors' date and time fields: the user's date patterns (the menu's, so
// the editor shows what the menu shows), always with a four-digit year (reminders may be set years
// ahead; the far-future button reaches 4001). Without a locale (C) they are Qt's short formats of the C
// locale, the weekday added.
QString editorDateFormat();
QString editorTimeFormat();
QString editorDateTimeFormat();

// The locale the core formats dates in, for a field that shows them: its names and digits (Qt's own
// without a locale).
QLocale editorLocale();

// A UTS #35 date pattern as a Qt display format. Weekdays, months, days, years, 12- and 24-hour
// hours, minutes, seconds and the day period carry over; quoted text stays literal; fields Qt has no
// counterpart for (eras, zones) are left out.
QString qtDisplayFormat(const std::string& pattern);

} // namespace platform
