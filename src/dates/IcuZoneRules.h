#pragma once

// Internal to the dates library: an ICU time zone that follows a zone's rules as read from the
// system's database, so that ICU's calendars and formatters compute with the system's rules and not
// with the copy compiled into ICU.

#include "dates/ZoneRules.h"

#include <memory>
#include <string>
#include <unicode/basictz.h>
#include <unicode/rbtz.h>

namespace dates::detail {

// The listed changes become ICU's historic transitions and the footer, where ICU's yearly rules can
// express it, its final rules; otherwise the footer's changes are listed until the end of the offset
// table and beyond. Throws ZoneFileError when ICU refuses the rules.
std::unique_ptr<icu::BasicTimeZone> makeIcuZone(const std::string& id, const ZoneRules& rules);

// The RuleBasedTimeZone the zone above wraps (its clones share one, and it answers common lookups from
// a table read from it); for tests that hold the two to the same answers.
std::unique_ptr<icu::RuleBasedTimeZone> makeIcuRules(const std::string& id, const ZoneRules& rules);

// Changes past this are listed for a footer that ICU's yearly rules cannot express.
inline constexpr std::int64_t listedFooterEnd = 10'413'792'000; // 2300-01-01 UTC

} // namespace dates::detail
