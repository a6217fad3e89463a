#pragma once

#include "plist/Value.h"

// Plain dates: instants with no time zone, as seconds since 2001-01-01 00:00:00 UTC (fractions kept).
// The current time is never read here; it comes from the injected services::Clock.
// Comparison (==, <, <=>) is plist::Date's own: by instant.

namespace dates {

using PlainDate = plist::Date;

// Seconds from 1970-01-01 00:00:00 UTC to 2001-01-01 00:00:00 UTC.
inline constexpr double secondsFrom1970To2001 = 978307200.0;

// The never-fired sentinel; the value macOS stores, so stored files match. Earlier than any real date.
inline constexpr PlainDate distantPast{-63114076800.0};

inline PlainDate dateWithTimeIntervalSinceReferenceDate(double seconds) {
    return PlainDate{seconds};
}
inline PlainDate dateWithTimeIntervalSince1970(double seconds) {
    return PlainDate{seconds - secondsFrom1970To2001};
}

inline double timeIntervalSinceReferenceDate(PlainDate date) {
    return date.secondsSince2001;
}
inline double timeIntervalSince1970(PlainDate date) {
    return date.secondsSince2001 + secondsFrom1970To2001;
}

// Seconds from reference to date: negative when date is earlier. With reference = clock.now() this is
// the time until date.
inline double timeIntervalSince(PlainDate date, PlainDate reference) {
    return date.secondsSince2001 - reference.secondsSince2001;
}

inline PlainDate dateByAddingTimeInterval(PlainDate date, double seconds) {
    return PlainDate{date.secondsSince2001 + seconds};
}

} // namespace dates
