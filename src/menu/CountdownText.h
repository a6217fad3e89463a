#pragma once

#include "dates/CalendarArithmetic.h"
#include "dates/Locality.h"
#include "dates/PlainDate.h"

#include <string>

namespace menu {

// The countdown text of a difference from now to a due date: "3 days, 0 hours, 5 minutes, 1 seconds",
// always the plural words, from the largest non-zero unit down; "Expired" when no unit is above zero.
std::string countdownText(const dates::CalendarDifference& untilDue);
// Whether countdownText says "Expired" (in whichever language it speaks).
bool countdownExpired(const dates::CalendarDifference& untilDue);

// The countdown as a screen reader and the tool tip tell it, to the minute: "in 1 day, 5 minutes",
// "in 28 minutes", "in less than a minute", "expired"; the units that are zero are left out and one is
// said in the singular. It changes once a minute, where the menu's own text changes every second.
std::string minuteCountdownText(const dates::CalendarDifference& untilDue);
// The same from now to a due date, the minutes rounded up: 27 minutes 59 seconds ahead is "in 28
// minutes", and the text changes when a whole number of minutes is left.
std::string minuteCountdown(dates::PlainDate due, dates::PlainDate now, const dates::Locality& locality);

// How long ago (or, taken absolutely, until) a date is from now, in its two or three largest units:
// "1 y, 2 m, 3 d ago" (m: months), "2 m, 9 d, 0 h ago", "4 d, 1 h, 0 m ago", "2 h, 10 m ago" (m: minutes),
// "3 m ago", or "now". Lower units are dropped, not rounded.
std::string countDownStringFromDate(dates::PlainDate date, dates::PlainDate now,
                                    const dates::Locality& locality = {});
std::string countDownTextFromDifference(const dates::CalendarDifference& difference);

} // namespace menu
