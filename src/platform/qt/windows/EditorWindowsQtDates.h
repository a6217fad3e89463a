#pragma once

#include "plist/Value.h"

#include <QDateTime>
#include <QString>

namespace platform {

// Our instants (seconds since 2001 UTC) as the local date and time the editors show, and back.
QDateTime toLocalDateTime(plist::Date date);
plist::Date fromDateTime(const QDateTime& dateTime);

// The user's short date and time formats, the date with its weekday and a four-digit year (reminders
// may be set years ahead; the far-future button reaches 4001).
QString editorDateFormat();
QString editorTimeFormat();

} // namespace platform
