#pragma once

#include "dates/Locality.h"
#include "plist/Value.h"

#include <optional>
#include <string>
#include <string_view>

// The dates, durations and repeat steps that scripts and the command line write, and how they are told
// back. Wall-clock times are read in the locality's zone (empty: the user's).

namespace app {

// "90s", "10m", "1h30m", "2d", "1w2d": whole numbers with the units w, d, h, m, s, largest first, each
// at most once. Nothing for anything else, and for a total of zero.
std::optional<double> parseDuration(std::string_view text);

// ISO 8601: "2026-12-24T18:00", with seconds and a fraction if wanted, 'T' or one space between date and
// time, then "Z" or an offset ("+01:00", "+0100", "+01"). Without an offset the time is the local wall
// clock. Nothing for a malformed text or a field out of range (24:00, 31 April).
std::optional<plist::Date> parseIso8601(std::string_view text, const dates::Locality& locality = {});

// What a user types for "when": an ISO 8601 date and time as above; "18:00" (the next 18:00: today
// if it is still to come, else tomorrow); "today 18:00"; "tomorrow 9:00".
std::optional<plist::Date> parseWhen(std::string_view text, plist::Date now,
                                     const dates::Locality& locality = {});

// The instant as ISO 8601 in the locality's zone, to the second, with its offset:
// "2026-12-24T18:00:00+01:00".
std::string iso8601Text(plist::Date date, const dates::Locality& locality = {});

// A repeat step as an interval value ([months, days, hours, minutes]): "none", "hourly", "daily",
// "weekly", "monthly", "yearly", or whole numbers with the units mo, w, d, h, m, largest first
// ("2h30m", "2w", "3mo"). Nothing for anything else.
std::optional<plist::Array> parseRepeat(std::string_view text);

// A script's text as an error message quotes it: in double quotes, at most maxCharacters characters
// (code points; the cut never splits one), "…" after a cut text.
std::string quotedInput(std::string_view text, std::size_t maxCharacters = 80);

// Why a due date cannot be a script's: before 1970 or after 9999, or more than a minute in the past
// ("the due date 2020-01-01T10:00:00+01:00 is in the past"). Nothing for a good date.
std::optional<std::string> dueDateProblem(plist::Date date, plist::Date now,
                                          const dates::Locality& locality = {});

// An interval value written back in that form: "none", "1d", "1mo2d", "2h30m". Values that are not an
// interval of four numbers give "?".
std::string repeatText(const plist::Value& interval);

} // namespace app
