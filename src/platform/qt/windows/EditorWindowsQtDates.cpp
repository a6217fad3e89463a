/*
 * Converts between plist::Date and Qt's local time, and works out the display formats and the
 * locale of the editors' date fields. A locale id that starts with en_US_POSIX decides the path:
 * such a session gets Qt's short formats, adjusted here, while others get their own pattern
 * translated by qtDisplayFormat(). That translation gathers literal text until a field Qt can show
 * turns up, then writes both in order.
 */
#include "platform/qt/windows/EditorWindowsQtDates.h"

#include "dates/UserFormats.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// 11323 days of 86400 seconds: 31 years with 8 leap days.
constexpr qint64 kSecondsFrom1970To2001 = 978307200;

// A session without a locale (C, POSIX) has no conventions of its own to follow: its fields keep what Qt
// gives the C locale, as they always had.
bool withoutLocale() {
    return dates::userLocaleId().starts_with("en_US_POSIX");
}

} // namespace

// The sum is rounded to whole milliseconds, not cut, so 0.9999 s counts as a full 1000 ms. A date
// of 0 becomes 978307200000 ms.
QDateTime toLocalDateTime(plist::Date date) {
    const double ms = (date.secondsSince2001 + static_cast<double>(kSecondsFrom1970To2001)) * 1000.0;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(ms)));
}

// The inverse, exact to the millisecond: 978307201500 ms gives 1.5.
plist::Date fromDateTime(const QDateTime& dateTime) {
    return plist::Date{static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0 -
                       static_cast<double>(kSecondsFrom1970To2001)};
}

// For example, "EEE d MMM y" becomes "ddd d MMM yyyy", its spaces passing through as literal text.
QString qtDisplayFormat(const std::string& pattern) {
    const QString source = QString::fromStdString(pattern);
    QString format;
    QString literal;
    // Writes the pending text out, quoted only if it holds a Latin letter or a quote: ", " goes in
    // as it is, while o'clock becomes 'o''clock'. Unquoted, its letters could be taken for fields.
    const auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        bool plain = true; // only Latin letters are fields in a Qt format; other text needs no quotes
        for (QChar c : literal)
            plain = plain && !(c.toLatin1() >= 'a' && c.toLatin1() <= 'z') &&
                    !(c.toLatin1() >= 'A' && c.toLatin1() <= 'Z') && c != QLatin1Char('\'');
        if (plain) {
            format += literal;
        } else {
            QString quoted = literal;
            quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
            format += QLatin1Char('\'') + quoted + QLatin1Char('\'');
        }
        literal.clear();
    };
    for (qsizetype i = 0; i < source.size();) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote outside a quoted run stands for one quote character and opens
            // nothing.
            if (i + 1 < source.size() && source.at(i + 1) == QLatin1Char('\'')) {
                literal += c;
                i += 2;
                continue;
            }
            // A quoted run, '' inside it a quote; an unterminated one runs to the end, as ICU reads it.
            for (++i; i < source.size(); ++i) {
                if (source.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < source.size() && source.at(i + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        ++i;
                        continue;
                    }
                    // Step past the closing quote, or the outer loop would read it as the start of
                    // another run.
                    ++i;
                    break;
                }
                literal += source.at(i);
            }
            continue;
        }
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            literal += c;
            ++i;
            continue;
        }
        // The length of the run of equal letters selects the field's form.
        qsizetype n = 1;
        while (i + n < source.size() && source.at(i + n) == c)
            ++n;
        i += n;
        QString field;
        switch (c.toLatin1()) {
        case 'E':
        case 'c':
        case 'e':
            field = n >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
            break;
        case 'y':
        case 'u':
        case 'Y':
            // Only a run of exactly two gives the short year; a single y means the full year in
            // the pattern.
            field = n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'M':
        case 'L':
            // Qt knows no more than four, so MMMMM becomes MMMM.
            field = QString(std::min<qsizetype>(n, 4), QLatin1Char('M'));
            break;
        case 'd':
            field = QString(std::min<qsizetype>(n, 2), QLatin1Char('d'));
            break;
        case 'H':
        case 'k':
            field = QString(std::min<qsizetype>(n, 2), QLatin1Char('H'));
            break;
        case 'h':
        case 'K':
            field = QString(std::min<qsizetype>(n, 2), QLatin1Char('h'));
            break;
        case 'm':
            field = QString(std::min<qsizetype>(n, 2), QLatin1Char('m'));
            break;
        case 's':
            field = QString(std::min<qsizetype>(n, 2), QLatin1Char('s'));
            break;
        case 'a':
        case 'b':
        case 'B':
            field = QStringLiteral("Ap"); // the locale's own marker, as it is written
            break;
        default:
            break; // eras, zones, quarters: nothing in a field the user edits
        }
        // A dropped field leaves the pending text unwritten, so the text on both sides of it joins
        // into one literal.
        if (field.isEmpty())
            continue;
        flushLiteral();
        format += field;
    }
    // Text after the last field is still pending here.
    flushLiteral();
    return format;
}

QLocale editorLocale() {
    return withoutLocale() ? QLocale() : QLocale(QString::fromStdString(dates::userLocaleId()));
}

QString editorDateFormat() {
    if (!withoutLocale())
        return qtDisplayFormat(dates::userDatePattern(dates::DateStyle::date));
    // The year is widened to four digits and the weekday put in front unless already there: d/M/yy
    // becomes "ddd d/M/yyyy".
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    if (!format.contains(QLatin1String("ddd")))
        format.prepend(QStringLiteral("ddd "));
    return format;
}

QString editorTimeFormat() {
    if (!withoutLocale())
        return qtDisplayFormat(dates::userDatePattern(dates::DateStyle::time));
    // Reminders are set to the minute: seconds, where a locale's short form shows them, are left out.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Takes the separator along with the seconds: HH:mm:ss becomes HH:mm, with no colon left at
    // the end.
    format.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    return format;
}

QString editorDateTimeFormat() {
    if (!withoutLocale())
        return qtDisplayFormat(dates::userDatePattern(dates::DateStyle::dateAndTime));
    return editorDateFormat() + QStringLiteral("  ") + editorTimeFormat();
}

} // namespace platform
