#pragma once

// Internal to the dates library: the ICU objects behind the public operations. Public headers never
// include ICU.

#include "dates/Locality.h"
#include "dates/PlainDate.h"

#include <memory>
#include <string>
#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace dates::detail {

// Throws DateError naming what failed when status reports a failure.
void check(UErrorCode status, const char* what);

// A zone with the system's rules; throws DateError for an id that names no zone.
std::unique_ptr<icu::TimeZone> makeTimeZone(const std::string& id);
icu::Locale makeLocale(const std::string& id);

// ICU counts milliseconds since 1970 as a double. Whole seconds convert exactly; the fraction is kept
// to the millisecond, so two dates the same fraction apart from a whole second stay exactly that far
// apart (a plain * 1000 would let 5 s come out as 4.999999 s). Throws DateError for a non-finite date
// or one outside ICU's range.
UDate toIcuMillis(PlainDate date);
PlainDate checkedInRange(PlainDate date);
PlainDate fromIcuMillis(UDate millis);

std::string toUtf8(const icu::UnicodeString& text);

// The locale set by setUserLocaleId(), or empty for ICU's default.
const std::string& userLocaleOverride();

class ZoneOffsets;

// Working objects, kept per thread and per (zone, locale[, pattern]) so that the once-a-second pass over
// the whole queue does not build ICU calendars and formatters from scratch. Callers set the time before
// every use. Empty ids are the user's, resolved at each call, so a changed default gets its own entry.
icu::Calendar& userCalendar(const Locality& locality);

// The user's calendar and, when it is the Gregorian one, its zone's offset table (made at the first
// call), for arithmetic that need not ask the calendar; null offsets mean the calendar must be used.
struct UserCalendar {
    icu::Calendar& calendar;
    const ZoneOffsets* gregorianOffsets;
};
UserCalendar userCalendarWithOffsets(const Locality& locality);
icu::Calendar& gregorianCalendar(const std::string& timeZoneId);
// A formatter with a calendar of its own: formatting an instant directly would clone the formatter's
// calendar, and with it the zone, at every call.
struct Formatter {
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::unique_ptr<icu::Calendar> calendar;

    std::string text(UDate millis);
};
Formatter& formatter(const Locality& locality, const std::string& pattern);

} // namespace dates::detail
