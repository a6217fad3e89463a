#pragma once

// Internal to the dates library: the calendar increment and difference of the Gregorian calendar done
// with civil-date arithmetic and a zone's offset table, giving exactly what ICU's calendar gives (its
// steps and its search are followed one for one) at a fraction of the cost. Each answers nothing when
// a case needs ICU: a wall-clock time that an offset change skips or repeats, a date outside the
// offset table, an offset change of a day or more.

#include "dates/CalendarArithmetic.h"
#include "dates/ZoneOffsets.h"

#include <cstdint>
#include <optional>

namespace dates::detail {

// Both ends in whole milliseconds since 1970 (as ICU counts them).
std::optional<CalendarDifference> gregorianDifference(std::int64_t start, std::int64_t end,
                                                      const ZoneOffsets& zone);

// The instant moved by years, then months, then days (calendar steps only).
std::optional<std::int64_t> gregorianIncrement(std::int64_t start, int years, int months, int days,
                                               const ZoneOffsets& zone);

} // namespace dates::detail
