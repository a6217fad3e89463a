/*
 * Builds the texts that tie a calendar event to its stored reminder, and the summary shown after
 * an import. New entries get occurrenceIdentity, which starts with sourceIdentityPrefix; the older
 * importedUID form embeds two dates from dateDescription, and legacyEventIdentifier finds the
 * identifier again by looking for those dates. The date layout and the regular expression must
 * therefore stay in step.
 */
#include "calendar/ImportedEvents.h"

#include "dates/PlainDate.h"
#include "i18n/Translate.h"

#include <cmath>
#include <cstdio>
#include <regex>

namespace calendar {

namespace {

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian), for any year.
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    // Shifts day 0 to 0000-03-01, so a leap day ends its counted year. Day 0 of 1970 becomes
    // 719468: era 4, year 369 of it, day 306 from March, hence 1 January, and the year 1969 goes
    // up to 1970 below.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

} // namespace

std::string dateDescription(plist::Date date) {
    const double unix = std::floor(dates::timeIntervalSince1970(date));
    // NaN, infinities and huge values stop here, since converting them to an integer could be
    // undefined.
    if (!std::isfinite(unix) || std::fabs(unix) > 1e15)
        return kAbsentText;
    const auto seconds = static_cast<long long>(unix);
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division truncates toward zero, so an instant before 1970 needs a borrowed day: -1 becomes
    // day -1 with 86399 seconds left, 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    long long y = 0;
    unsigned m = 0;
    unsigned d = 0;
    civilFromDays(days, y, m, d);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld +0000", y, m, d, rest / 3600,
                  rest / 60 % 60, rest % 60);
    return text;
}

std::string importedUID(const services::CalendarEvent& event) {
    return event.eventIdentifier + "-" +
           (event.creationDate ? dateDescription(*event.creationDate) : std::string(kAbsentText)) + "-" +
           dateDescription(event.startDate) + "-" + event.title;
}

std::optional<std::string> legacyEventIdentifier(const std::string& uid) {
    // Current identities are turned away first, as their free text could happen to contain the
    // date pattern.
    if (uid.rfind("calendar|", 0) == 0)
        return std::nullopt;
    // "-<creation>-<start>-" follows the identifier: the first place where two dates (or "(null)" and a
    // date) stand so.
    static const std::regex dates(R"(-(\(null\)|\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000)-)"
                                  R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000-)");
    std::smatch m;
    // The leftmost match ends the identifier, so dates in the title don't matter:
    // "abc-(null)-2024-01-01 09:00:00 +0000-Standup" gives "abc". A match at 0 would leave an
    // empty identifier.
    if (!std::regex_search(uid, m, dates) || m.position(0) == 0)
        return std::nullopt;
    return uid.substr(0, static_cast<std::size_t>(m.position(0)));
}

std::string sourceIdentityPrefix(const std::string& sourceIdentifier) {
    // The closing bar keeps source "a" from also matching the identities of source "ab".
    return "calendar|" + sourceIdentifier + "|";
}

std::string occurrenceIdentity(const services::CalendarEvent& event) {
    return sourceIdentityPrefix(event.sourceIdentifier) + event.calendarIdentifier + "|" +
           event.eventIdentifier;
}

std::string reminderText(const services::CalendarEvent& event) {
    std::string text = "Calendar: " + event.title;
    if (event.notes)
        text += "\n\n" + *event.notes;
    return text;
}

std::string importSummary(ImportCounts counts) {
    std::string text =
        i18n::tr("Some weekly events may not appear in the menu because their scheduled time has passed.");
    // TRANSLATORS: the import's counts of reminders; %1 imported, %2 updated
    text += "\n\n" + i18n::fill(i18n::tr("%1 imported, %2 updated."),
                                {std::to_string(counts.imported), std::to_string(counts.updated)});
    // Left out at zero; the leading space in the message joins it to the counts.
    if (counts.removed)
        // TRANSLATORS: follows "3 imported, 1 updated."; the reminders of calendar events that are gone
        text += i18n::trn(" %n removed: their events are gone.", " %n removed: their events are gone.",
                          static_cast<std::int64_t>(counts.removed));
    return text;
}

} // namespace calendar
