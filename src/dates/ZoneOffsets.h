#pragma once

// Internal to the dates library: a time zone's UTC offsets as a table of intervals, read once from
// ICU, so that the arithmetic on common dates can find an offset by a binary search instead of asking
// ICU's calendar (whose field difference costs microseconds per unit).

#include <cstdint>
#include <memory>
#include <optional>
#include <unicode/timezone.h>
#include <vector>

namespace dates::detail {

class ZoneOffsets {
public:
    // Null when the zone cannot be tabulated (not a zone with transition rules, offsets out of the
    // ordinary); callers then use ICU's calendar.
    static std::unique_ptr<ZoneOffsets> make(const icu::TimeZone& zone);

    // The zone's total offset (standard plus daylight saving) at an instant, in milliseconds; empty
    // outside the table's range (1900-2200).
    std::optional<std::int64_t> offsetAt(std::int64_t utcMillis) const;

    // The one instant that shows this wall-clock time; empty when the time is skipped or repeated by
    // an offset change, or lies outside the table's range.
    std::optional<std::int64_t> instantOfWall(std::int64_t wallMillis) const;

private:
    ZoneOffsets() = default;
    std::optional<std::size_t> intervalAt(std::int64_t utcMillis) const;
    std::int64_t intervalEnd(std::size_t index) const;

    // starts_[i] is where offsets_[i] begins; it holds until the next start (or the table's end).
    std::vector<std::int64_t> starts_;
    std::vector<std::int64_t> offsets_;
};

} // namespace dates::detail
