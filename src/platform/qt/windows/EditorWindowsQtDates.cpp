#include "platform/qt/windows/EditorWindowsQtDates.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace platform {

namespace {

constexpr qint64 kSecondsFrom1970To2001 = 978307200;

} // namespace

QDateTime toLocalDateTime(plist::Date date) {
    const double ms = (date.secondsSince2001 + static_cast<double>(kSecondsFrom1970To2001)) * 1000.0;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(ms)));
}

plist::Date fromDateTime(const QDateTime& dateTime) {
    return plist::Date{static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0 -
                       static_cast<double>(kSecondsFrom1970To2001)};
}

QString editorDateFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    if (!format.contains(QLatin1String("ddd")))
        format.prepend(QStringLiteral("ddd "));
    return format;
}

QString editorTimeFormat() {
    // Reminders are set to the minute: seconds, where a locale's short form shows them, are left out.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    return format;
}

} // namespace platform
