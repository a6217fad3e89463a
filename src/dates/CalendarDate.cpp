/*
 * Makes dates paired with a time zone and reads their fields through ICU's Gregorian calendar. The
 * factories end in the constructor, which settles the zone id and has it checked, and the getters
 * go through field(), which moves the zone's calendar to the instant and reads one field. That
 * calendar is cached per thread and zone and keeps the state of its last use, so it has to be set
 * afresh before each read.
 */
#include "dates/CalendarDate.h"

#include "dates/DateFormatting.h"
#include "dates/IcuSupport.h"

namespace dates {

CalendarDate::CalendarDate(PlainDate date, std::string timeZoneId)
    : date_(date), timeZoneId_(timeZoneId.empty() ? userTimeZoneId() : std::move(timeZoneId)) {
    // Checks the member, since the parameter may have been moved from. A throw here keeps an
    // object with an unknown zone from coming into being.
    checkTimeZoneId(timeZoneId_);
}

CalendarDate CalendarDate::dateWithTimeIntervalSince1970(double seconds, std::string timeZoneId) {
    return CalendarDate(dates::dateWithTimeIntervalSince1970(seconds), std::move(timeZoneId));
}

CalendarDate CalendarDate::dateWithTimeIntervalSinceReferenceDate(double seconds, std::string timeZoneId) {
    return CalendarDate(PlainDate{seconds}, std::move(timeZoneId));
}

CalendarDate CalendarDate::dateWithYear(int year, int month, int day, int hour, int minute, int second,
                                        std::string timeZoneId) {
    // gregorianCalendar takes the id as it stands, so the user's zone must be filled in before the
    // lookup and cannot be left to the constructor.
    if (timeZoneId.empty()) {
        timeZoneId = userTimeZoneId();
    }
    icu::Calendar& calendar = detail::gregorianCalendar(timeZoneId);
    // set() below leaves the milliseconds alone, so without clear() those of the calendar's
    // previous use would leak into the result.
    calendar.clear();
    // ICU counts months from 0, so month 13 arrives as 12 and carries into January.
    calendar.set(year, month - 1, day, hour, minute, second);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar.getTime(status);
    detail::check(status, "cannot make a date from its fields");
    return CalendarDate(detail::fromIcuMillis(millis), std::move(timeZoneId));
}

int CalendarDate::field(int icuField) const {
    icu::Calendar& calendar = detail::gregorianCalendar(timeZoneId_);
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(detail::toIcuMillis(date_), status);
    const int value = calendar.get(static_cast<UCalendarDateFields>(icuField), status);
    detail::check(status, "cannot read a calendar field");
    return value;
}

int CalendarDate::yearOfCommonEra() const {
    // The extended year runs on through zero (1 BC is 0), where UCAL_YEAR would need the era
    // beside it.
    return field(UCAL_EXTENDED_YEAR);
}
int CalendarDate::monthOfYear() const {
    return field(UCAL_MONTH) + 1;
}
int CalendarDate::dayOfMonth() const {
    return field(UCAL_DATE);
}
int CalendarDate::dayOfWeek() const {
    // UCAL_SUNDAY is 1, so a Wednesday, 4 in ICU, gives 3.
    return field(UCAL_DAY_OF_WEEK) - UCAL_SUNDAY;
}
int CalendarDate::hourOfDay() const {
    return field(UCAL_HOUR_OF_DAY);
}
int CalendarDate::minuteOfHour() const {
    return field(UCAL_MINUTE);
}
int CalendarDate::secondOfMinute() const {
    return field(UCAL_SECOND);
}

std::string CalendarDate::descriptionWithCalendarFormat(std::string_view format,
                                                        const std::string& localeId) const {
    return dates::descriptionWithCalendarFormat(date_, format, Locality{timeZoneId_, localeId});
}

} // namespace dates
