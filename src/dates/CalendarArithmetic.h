#pragma once

#include "dates/Locality.h"
#include "dates/PlainDate.h"

// The application's calendar arithmetic. The receiver (first argument) may be a plain date or a
// CalendarDate (which converts to its instant); the work happens in the user's calendar and time zone
// (or those of locality), not in a CalendarDate's own zone.

namespace dates {

// The receiver moved by the six amounts, applied largest unit first. Years and months are calendar
// steps that keep the time of day and clamp to the end of a shorter month (31 January + 1 month = 28 or
// 29 February); days keep the wall-clock time across a daylight-saving change; hours, minutes and
// seconds are elapsed time. Negative amounts move back. The receiver's fraction of a second is kept.
// Throws DateError when ICU cannot compute (an unknown zone, a year out of ICU's range).
PlainDate dateByIncrementingYears(PlainDate date, int years, int months, int days, int hours, int minutes,
                                  int seconds, const Locality& locality = {});

// Whole calendar units from a start to an end, largest first.
struct CalendarDifference {
    int years = 0;
    int months = 0;
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;

    friend bool operator==(const CalendarDifference&, const CalendarDifference&) = default;
};

// From reference (the start, usually now) to date (the end): whole years that fit without passing the
// end, then from there whole months, days (weeks count as days), hours, minutes and seconds; a
// remainder under a second is dropped, however near a second it comes (0.9997 s is none). All fields
// are >= 0 when date is later, <= 0 when it is earlier (counted backwards from reference), all zero
// within the same second.
CalendarDifference calendarDifferenceSinceDate(PlainDate date, PlainDate reference,
                                               const Locality& locality = {});

} // namespace dates
