#include "dates/GregorianArithmetic.h"

#include "dates/CivilTime.h"

#include <cstdlib>

namespace dates::detail {

namespace {

constexpr std::int64_t millisPerSecond = 1000;
constexpr std::int64_t millisPerMinute = 60 * millisPerSecond;
constexpr std::int64_t millisPerHour = 60 * millisPerMinute;

// ICU's steps, each from an instant to an instant.
class Steps {
public:
    explicit Steps(const ZoneOffsets& zone) : zone_(zone) {}

    std::optional<std::int64_t> wallOf(std::int64_t instant) const {
        const auto offset = zone_.offsetAt(instant);
        return offset ? std::optional(instant + *offset) : std::nullopt;
    }

    // Years and months: the calendar fields are moved (the day clamped) and the wall time resolved.
    std::optional<std::int64_t> addMonths(std::int64_t instant, std::int64_t months) const {
        if (months == 0) {
            return instant;
        }
        const auto wall = wallOf(instant);
        return wall ? zone_.instantOfWall(addMonthsToWall(*wall, months)) : std::nullopt;
    }

    // Days: elapsed days, then corrected by the change of offset so that the wall time is kept.
    std::optional<std::int64_t> addDays(std::int64_t instant, std::int64_t days) const {
        if (days == 0) {
            return instant;
        }
        const std::int64_t moved = instant + days * millisPerDay;
        const auto before = zone_.offsetAt(instant);
        const auto after = zone_.offsetAt(moved);
        if (!before || !after || std::llabs(*before - *after) >= millisPerDay) {
            return std::nullopt;
        }
        if (*before == *after) {
            return moved;
        }
        const std::int64_t corrected = moved + (*before - *after);
        // Anything else means the wall time does not exist there, which ICU treats on its own terms.
        return zone_.offsetAt(corrected) == after ? std::optional(corrected) : std::nullopt;
    }

private:
    const ZoneOffsets& zone_;
};

struct Counted {
    std::int64_t count;
    std::int64_t reached;
};

// The most steps from `from` toward `end` that do not pass it, and where they lead: what ICU's field
// difference finds by its doubling and bisection, here found from a guess that is at most a step off.
template <typename Step>
std::optional<Counted> countSteps(std::int64_t from, std::int64_t end, std::int64_t guess, Step step) {
    if (from == end) {
        return Counted{0, from};
    }
    const std::int64_t toward = end > from ? 1 : -1;
    const auto passed = [&](std::int64_t instant) { return toward > 0 ? instant > end : instant < end; };
    std::int64_t count = guess * toward < 0 ? 0 : guess;
    std::optional<std::int64_t> reached = step(from, count);
    for (int tries = 0; reached && count != 0 && passed(*reached); ++tries) {
        if (tries == 3) {
            return std::nullopt;
        }
        count -= toward;
        reached = step(from, count);
    }
    for (int tries = 0; reached; ++tries) {
        const std::optional<std::int64_t> next = step(from, count + toward);
        if (!next || tries == 3) {
            return std::nullopt;
        }
        if (passed(*next)) {
            return Counted{count, *reached};
        }
        count += toward;
        reached = next;
    }
    return std::nullopt;
}

} // namespace

namespace {

// One stage of the breakdown: whole steps from the cursor toward the end, the cursor moved past them.
// Steps of `monthsPerStep` months, or calendar days when it is zero.
std::optional<int> countStage(const Steps& steps, std::int64_t& cursor, std::int64_t end,
                              std::int64_t wallEnd, std::int64_t monthsPerStep) {
    const auto wallCursor = steps.wallOf(cursor);
    if (!wallCursor) {
        return std::nullopt;
    }
    const auto counted =
        monthsPerStep == 0
            ? countSteps(cursor, end, (wallEnd - *wallCursor) / millisPerDay,
                         [&](std::int64_t t, std::int64_t n) { return steps.addDays(t, n); })
            : countSteps(
                  cursor, end, (monthNumber(wallEnd) - monthNumber(*wallCursor)) / monthsPerStep,
                  [&](std::int64_t t, std::int64_t n) { return steps.addMonths(t, monthsPerStep * n); });
    if (!counted) {
        return std::nullopt;
    }
    cursor = counted->reached;
    return static_cast<int>(counted->count);
}

} // namespace

std::optional<CalendarDifference> gregorianDifference(std::int64_t start, std::int64_t end,
                                                      const ZoneOffsets& zone) {
    const Steps steps(zone);
    const auto wallEnd = steps.wallOf(end);
    if (!wallEnd) {
        return std::nullopt;
    }
    // The same thresholds as the ICU path: a year step is never shorter than 363 days, nor a month
    // step than 26.
    const std::int64_t span = std::llabs(end - start);
    std::int64_t cursor = start;
    const auto years = span >= 363 * millisPerDay ? countStage(steps, cursor, end, *wallEnd, 12) : 0;
    const auto months = years && span >= 26 * millisPerDay ? countStage(steps, cursor, end, *wallEnd, 1) : 0;
    const auto days = years && months ? countStage(steps, cursor, end, *wallEnd, 0) : std::nullopt;
    if (!days) {
        return std::nullopt;
    }
    CalendarDifference result;
    result.years = *years;
    result.months = *months;
    result.days = *days;

    // Elapsed time, truncated toward zero, as on the ICU path.
    std::int64_t rest = end - cursor;
    result.hours = static_cast<int>(rest / millisPerHour);
    rest %= millisPerHour;
    result.minutes = static_cast<int>(rest / millisPerMinute);
    rest %= millisPerMinute;
    result.seconds = static_cast<int>(rest / millisPerSecond);
    return result;
}

std::optional<std::int64_t> gregorianIncrement(std::int64_t start, int years, int months, int days,
                                               const ZoneOffsets& zone) {
    const Steps steps(zone);
    std::optional<std::int64_t> reached = steps.addMonths(start, std::int64_t{years} * 12);
    if (reached) {
        reached = steps.addMonths(*reached, months);
    }
    if (reached) {
        reached = steps.addDays(*reached, days);
    }
    return reached;
}

} // namespace dates::detail
