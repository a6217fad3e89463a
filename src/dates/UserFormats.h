#pragma once

#include "dates/Locality.h"

#include <string>
#include <string_view>

// The patterns every date shown to the user is written with. The US (and the C locale, which stands
// for it) keep the one fixed pattern they always had; every other locale gets the pattern its own
// conventions give for the same fields, so a German user reads "Mo., 3.3.2025, 21:05".

namespace dates {

enum class DateStyle {
    dateAndTime, // abbreviated weekday, numeric date, hours and minutes: the menu, mail, print-outs
    date,        // the date part of it alone, for a field that edits the date apart from the time
    time,        // the time part alone
    spelledOut,  // full weekday and month names: the alert
};

// True when the locale (the user's, for an empty id) writes dates as the US do: en_US, en, the C and
// POSIX locales and en_US_POSIX, whatever keywords (a calendar) they carry. Other English locales
// (en_GB, en_AU) follow their own conventions.
bool usesUsFormats(const std::string& localeId = {});

// The pattern for style in locality's locale (the user's, for an empty id). For the US:
// "EEE M/d/yyyy hh:mm a", "EEE M/d/yyyy", "hh:mm a" and "EEEE, MMMM dd, y hh:mm a"; elsewhere the best
// pattern ICU gives for the same fields, the hour in the locale's own 12- or 24-hour cycle, with a space
// between two fields that touch (Chinese "d" and "EEE"), so that a field editor can tell them apart. Kept per
// locale, so a call per formatted date costs a lookup. Throws DateError for a malformed locale.
const std::string& userDatePattern(DateStyle style = DateStyle::dateAndTime, const Locality& locality = {});

// The best pattern ICU gives for a skeleton ("EEEdMyyyyjmm") in a locale; not cached.
std::string patternForSkeleton(std::string_view skeleton, const std::string& localeId);

// The ICU locale id a POSIX locale name stands for: "de_DE.UTF-8" is "de_DE" (the encoding and a
// modifier such as "@euro" are dropped), "C" and "POSIX" (with any encoding) are "en_US_POSIX". Empty
// for an empty name.
std::string localeIdForPosixName(std::string_view name);

// The locale dates follow: the first of LC_ALL, LC_TIME and LANG that is set and not empty, as the C
// library picks the time category's locale. ICU's own default follows LC_MESSAGES, the language of
// texts, which a user may set apart from their formats (English texts with German dates). Empty when
// none is set.
std::string timeLocaleFromEnvironment();

// Makes localeId the user's locale for dates (what userLocaleId() gives) instead of ICU's default; an
// empty id goes back to ICU's default. Called once at start-up, before other threads format dates.
void setUserLocaleId(const std::string& localeId);

} // namespace dates
