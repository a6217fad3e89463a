#pragma once

#include "dates/Locality.h"
#include "dates/PlainDate.h"

#include <string>
#include <string_view>

// Dates as text, in the user's locale and time zone (or those of locality). Results are UTF-8.

namespace dates {

// The receiver formatted by a Unicode (UTS #35) date pattern such as "EEE M/d/yyyy hh:mm a", in the
// user's calendar. Patterns are ICU's to read, leniently: an unterminated quote runs to the end and a
// letter with no meaning formats as nothing. Throws DateError for an unknown zone or malformed locale.
std::string dateStringWithFormat(PlainDate date, const std::string& pattern, const Locality& locality = {});

// The receiver by a calendar format: "%A" full weekday name, "%B" full month name, "%d" day of month
// (01-31), "%Y" year with century, "%I" hour of the 12-hour clock (01-12), "%M" minute (00-59), "%p"
// AM/PM marker, "%%" a percent sign; any other character, and any other "%x", is copied as it stands.
// Gregorian fields in locality's zone, names in its locale.
std::string descriptionWithCalendarFormat(PlainDate date, std::string_view format,
                                          const Locality& locality = {});

// The UTS #35 pattern equivalent to a calendar format (literal text quoted).
std::string patternForCalendarFormat(std::string_view format);

} // namespace dates
