/*
 * Turns a snooze choice into the instant the new reminder is due.
 */
#include "alerts/Snooze.h"

#include "dates/CalendarDate.h"
#include "dates/PlainDate.h"

namespace alerts {

plist::Date snoozeDate(Snooze which, plist::Date now, const dates::Locality& locality) {
    switch (which) {
    case Snooze::fiveMinutes:
        return dates::dateByAddingTimeInterval(now, 5 * 60);
    case Snooze::fifteenMinutes:
        return dates::dateByAddingTimeInterval(now, 15 * 60);
    case Snooze::oneHour:
        return dates::dateByAddingTimeInterval(now, 60 * 60);
    case Snooze::tomorrowMorning: {
        // The calendar day is the one in the locality's zone. At 00:30 on the 5th the result is
        // 9:00 on the 6th, not later the same morning.
        const dates::CalendarDate today(now, locality.timeZoneId);
        // Day 32 and the like carry over into the next month.
        return dates::CalendarDate::dateWithYear(today.yearOfCommonEra(), today.monthOfYear(),
                                                 today.dayOfMonth() + 1, 9, 0, 0, locality.timeZoneId)
            .date();
    }
    }
    return now;
}

} // namespace alerts
