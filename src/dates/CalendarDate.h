#pragma once

#include "dates/PlainDate.h"

#include <compare>
#include <string>
#include <string_view>

namespace dates {

// A plain date together with a time zone, from which the Gregorian calendar fields of that instant in
// that zone are read. It converts to its PlainDate implicitly, so it stands wherever a plain date is
// expected (the arithmetic and formatting of CalendarArithmetic.h and DateFormatting.h, which work in
// the user's zone); it compares and is equal by instant alone.
class CalendarDate {
public:
    // An empty zone id means the user's zone at the time of making. Throws DateError for a zone id ICU
    // does not know.
    explicit CalendarDate(PlainDate date = {}, std::string timeZoneId = {});

    static CalendarDate dateWithTimeIntervalSince1970(double seconds, std::string timeZoneId = {});
    static CalendarDate dateWithTimeIntervalSinceReferenceDate(double seconds, std::string timeZoneId = {});
    // The instant at that wall-clock time in the zone (month 1-12, day 1-31, hour 0-23). Out-of-range
    // fields carry over (month 13 is January of the next year). A wall time skipped by a daylight-saving
    // change gives the instant as many minutes after the change; a repeated one gives the later of the
    // two.
    static CalendarDate dateWithYear(int year, int month, int day, int hour, int minute, int second,
                                     std::string timeZoneId = {});

    PlainDate date() const { return date_; }
    operator PlainDate() const { return date_; }
    const std::string& timeZone() const { return timeZoneId_; }

    double timeIntervalSinceReferenceDate() const { return date_.secondsSince2001; }
    double timeIntervalSince1970() const { return date_.secondsSince2001 + secondsFrom1970To2001; }

    // Gregorian fields in the value's own zone.
    int yearOfCommonEra() const;
    int monthOfYear() const;    // 1-12
    int dayOfMonth() const;     // 1-31
    int dayOfWeek() const;      // 0-6, 0 = Sunday
    int hourOfDay() const;      // 0-23
    int minuteOfHour() const;   // 0-59
    int secondOfMinute() const; // 0-59

    // The calendar format of DateFormatting.h in the value's own zone; names in the given locale
    // (empty: the user's).
    std::string descriptionWithCalendarFormat(std::string_view format,
                                              const std::string& localeId = {}) const;

    friend bool operator==(const CalendarDate& a, const CalendarDate& b) { return a.date_ == b.date_; }
    friend auto operator<=>(const CalendarDate& a, const CalendarDate& b) { return a.date_ <=> b.date_; }

private:
    int field(int icuField) const;

    PlainDate date_;
    std::string timeZoneId_;
};

} // namespace dates
