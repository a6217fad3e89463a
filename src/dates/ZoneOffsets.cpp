/*
 * Copies a time zone's offset changes between 1900 and 2200 out of ICU and then answers from two
 * parallel vectors without asking ICU again. make() fills them in rising order of time and gives
 * no table at all if anything in the zone does not fit. Lookups treat each entry as a half-open
 * interval, from its start up to the next start or the table's end. An empty answer means the
 * table has no single result for that time.
 */
#include "dates/ZoneOffsets.h"

#include "dates/CivilTime.h"

#include <algorithm>
#include <unicode/basictz.h>
#include <unicode/tztrans.h>

namespace dates::detail {

namespace {

// The table's range. Inside it every zone's offsets are modern ones (within a day), which the
// arithmetic relies on; outside it everything goes to ICU.
constexpr std::int64_t tableBegin = daysFromCivil({1900, 1, 1}) * millisPerDay;
constexpr std::int64_t tableEnd = daysFromCivil({2200, 1, 1}) * millisPerDay;

// No real offset comes near this; wall times are resolved by looking this far either side.
constexpr std::int64_t largestOffset = 16 * 3'600'000;
// make() gives up once the table is longer than this, which bounds its memory and the loop.
constexpr std::size_t mostTransitions = 20'000;

std::optional<std::int64_t> offsetFromIcu(const icu::TimeZone& zone, std::int64_t utcMillis) {
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    zone.getOffset(static_cast<UDate>(utcMillis), false, raw, dst, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return std::int64_t{raw} + dst;
}

} // namespace

std::unique_ptr<ZoneOffsets> ZoneOffsets::make(const icu::TimeZone& zone) {
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&zone);
    const auto first = offsetFromIcu(zone, tableBegin);
    if (basic == nullptr || !first) {
        return nullptr;
    }
    std::unique_ptr<ZoneOffsets> table(new ZoneOffsets);
    table->starts_.push_back(tableBegin);
    table->offsets_.push_back(*first);
    icu::TimeZoneTransition transition;
    UDate base = static_cast<UDate>(tableBegin);
    // The false excludes base itself, so each round moves on to a strictly later transition and
    // the loop ends.
    while (basic->getNextTransition(base, false, transition) && transition.getTime() < tableEnd) {
        base = transition.getTime();
        const auto offset = offsetFromIcu(zone, static_cast<std::int64_t>(base));
        // Starts are kept as whole milliseconds; a transition that falls between two of them could
        // not be stored exactly, so the zone gets no table.
        if (!offset || base != static_cast<double>(static_cast<std::int64_t>(base)) ||
            table->starts_.size() > mostTransitions) {
            return nullptr;
        }
        // Transitions that only move time between standard and daylight saving change nothing here.
        if (*offset != table->offsets_.back()) {
            table->starts_.push_back(static_cast<std::int64_t>(base));
            table->offsets_.push_back(*offset);
        }
    }
    const bool ordinary = std::all_of(table->offsets_.begin(), table->offsets_.end(),
                                      [](std::int64_t o) { return o > -largestOffset && o < largestOffset; });
    return ordinary ? std::move(table) : nullptr;
}

std::optional<std::size_t> ZoneOffsets::intervalAt(std::int64_t utcMillis) const {
    if (utcMillis < tableBegin || utcMillis >= tableEnd) {
        return std::nullopt;
    }
    // upper_bound finds the first start after the instant, so the interval is the one before it.
    // The first start is tableBegin and earlier instants were turned away above, so the
    // subtraction cannot go below 0.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), utcMillis);
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::int64_t ZoneOffsets::intervalEnd(std::size_t index) const {
    return index + 1 < starts_.size() ? starts_[index + 1] : tableEnd;
}

std::optional<std::int64_t> ZoneOffsets::offsetAt(std::int64_t utcMillis) const {
    const auto index = intervalAt(utcMillis);
    if (!index) {
        return std::nullopt;
    }
    return offsets_[*index];
}

std::optional<std::int64_t> ZoneOffsets::instantOfWall(std::int64_t wallMillis) const {
    const auto first = intervalAt(wallMillis - largestOffset);
    if (!first || wallMillis + largestOffset >= tableEnd) {
        return std::nullopt;
    }
    std::optional<std::int64_t> found;
    // Tries the offset of each interval near the wall time and keeps an instant only if it falls
    // inside that same interval. When the offset goes from 1 h to 2 h at instant T, wall time T +
    // 1.5 h gives T + 0.5 h and T - 0.5 h, both outside their intervals, so it was skipped. Going
    // from 2 h to 1 h, both candidates fit and the time is ambiguous.
    for (std::size_t i = *first; i < starts_.size() && starts_[i] <= wallMillis + largestOffset; ++i) {
        const std::int64_t instant = wallMillis - offsets_[i];
        if (instant >= starts_[i] && instant < intervalEnd(i)) {
            if (found) {
                return std::nullopt; // shown twice
            }
            found = instant;
        }
    }
    return found;
}

} // namespace dates::detail
