// Untrusted TZif files (TZ may name any file, and /etc/localtime is only as sound as whoever wrote it):
// reading must never crash, and whatever reads must make an ICU zone that agrees with it. The seeds are
// zones of the public-domain tz database as Debian compiles them.
#include "dates/IcuZoneRules.h"
#include "dates/ZoneOffsets.h"
#include "dates/ZoneRules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dates::detail;
    ZoneRules rules;
    try {
        rules = parseTzif({data, size});
    } catch (const ZoneFileError&) {
        return 0;
    }
    std::unique_ptr<icu::BasicTimeZone> zone;
    try {
        zone = makeIcuZone("Fuzz/Zone", rules);
    } catch (const ZoneFileError&) {
        return 0;
    }
    // The rules as listed and the ICU zone built from them give the same offset after every change.
    constexpr std::int64_t until2200 = 7258118400;
    for (const ZoneChange& change : allChanges(rules, until2200)) {
        if (change.at < -2208988800) {
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t raw = 0;
        std::int32_t dst = 0;
        zone->getOffset(static_cast<UDate>(change.at) * 1000.0, false, raw, dst, status);
        if (U_FAILURE(status) || raw + dst != change.to.offset * 1000) {
            std::fprintf(stderr, "ICU zone gives %d instead of %d at %lld\n", raw + dst,
                         change.to.offset * 1000, static_cast<long long>(change.at));
            std::abort();
        }
    }
    (void)ZoneOffsets::make(*zone);
    return 0;
}
