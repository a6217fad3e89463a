#pragma once

// Internal to the dates library: one time zone's rules as the system's time zone database holds them
// (a TZif file: the offsets the zone has had and the instants they changed, then a POSIX TZ rule for
// the time after the last listed change). Everything the program computes in a zone comes from here.

#include "dates/PosixTz.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace dates::detail {

// A TZif file (or TZ text) that cannot be read: why, for the log.
class ZoneFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZoneType {
    std::int32_t offset = 0; // seconds east of UTC
    bool daylight = false;
    std::string abbreviation;

    friend bool operator==(const ZoneType&, const ZoneType&) = default;
};

struct ZoneChange {
    std::int64_t at; // seconds since 1970 UTC
    ZoneType to;
};

struct ZoneRules {
    ZoneType initial;                // before the first change
    std::vector<ZoneChange> changes; // listed in the file, ascending, each to a different type
    std::optional<PosixTz> footer;   // after the last listed change
};

// Files larger than this are not zone files.
inline constexpr std::size_t mostZoneFileBytes = 256 * 1024;

// Reads a TZif file (version 1 to 4; the 64-bit data of version 2 and later). Throws ZoneFileError for
// anything malformed or out of range: the file is outside input.
ZoneRules parseTzif(std::span<const unsigned char> bytes);

// A zone that only has a POSIX rule (TZ="CET-1CEST,M3.5.0,M10.5.0/3").
ZoneRules rulesFromPosix(const PosixTz& rule);

// The footer's changes after the last listed one (or from firstFooterYear when none is listed), up to
// but not including `until`.
std::vector<ZoneChange> footerChanges(const ZoneRules& rules, std::int64_t until);

// The footer's changes after an instant (none: from firstFooterYear) from a type in force then.
std::vector<ZoneChange> footerChangesAfter(const PosixTz& footer, std::optional<std::int64_t> after,
                                           ZoneType current, std::int64_t until);

// All changes before `until`: those listed, then the footer's.
std::vector<ZoneChange> allChanges(const ZoneRules& rules, std::int64_t until);

ZoneType footerType(const PosixTz& rule, bool daylight);

// Where a rules-only zone's changes begin; before it the standard offset holds.
inline constexpr std::int64_t firstFooterYear = 1800;

// The UTC year of an instant.
std::int64_t utcYear(std::int64_t seconds);

} // namespace dates::detail
