#pragma once

// Internal to the dates library and its tests: the two ways the calendar difference is computed. The
// public operation uses the fast one when it answers and ICU's calendar otherwise; tests hold the two
// to the same results.

#include "dates/CalendarArithmetic.h"

#include <optional>

namespace dates::detail {

// ICU's calendar and its field difference: the reference behaviour.
CalendarDifference icuCalendarDifference(PlainDate date, PlainDate reference, const Locality& locality);

// Civil-date arithmetic on the zone's offset table; empty when the case needs the calendar.
std::optional<CalendarDifference> fastCalendarDifference(PlainDate date, PlainDate reference,
                                                         const Locality& locality);

// The same pair for the calendar steps (years, months, days) of the increment.
PlainDate icuIncrement(PlainDate date, int years, int months, int days, const Locality& locality);
std::optional<PlainDate> fastIncrement(PlainDate date, int years, int months, int days,
                                       const Locality& locality);

} // namespace dates::detail
