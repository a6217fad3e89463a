/*
 * Turns zone ids, locale ids and patterns into ready ICU calendars and formatters, and converts
 * dates to and from ICU's millisecond count. A request first fills empty ids with the user's,
 * joins them into a key and asks a thread-local cache, which builds the object on a miss. ICU
 * failures met while building or formatting become DateError through one status check. Cached
 * objects are shared by later callers on the same thread, so a caller must set the time before
 * reading fields and must not pass the reference to another thread.
 */
#include "dates/IcuSupport.h"

#include "dates/SystemZones.h"
#include "dates/ZoneOffsets.h"

#include <cmath>
#include <cstring>
#include <unicode/gregocal.h>
#include <unordered_map>

namespace dates {

std::string userTimeZoneId() {
    return detail::userZoneId();
}

std::string userLocaleId() {
    if (const std::string& chosen = detail::userLocaleOverride(); !chosen.empty())
        return chosen;
    return icu::Locale::getDefault().getName();
}

// Through the calendar cache, so that making many CalendarDates in one zone checks it once.
void checkTimeZoneId(const std::string& id) {
    // Called only for its exception: an id that fails is not cached, so it is looked up and
    // refused again next time.
    detail::gregorianCalendar(id);
}

namespace detail {

void check(UErrorCode status, const char* what) {
    // U_FAILURE is false for ICU's warning codes, such as a fallback to default locale data, so
    // those pass.
    if (U_FAILURE(status)) {
        throw DateError(std::string(what) + ": " + u_errorName(status));
    }
}

std::unique_ptr<icu::TimeZone> makeTimeZone(const std::string& id) {
    return systemZone(id);
}

icu::Locale makeLocale(const std::string& id) {
    icu::Locale locale(id.c_str());
    if (locale.isBogus()) {
        throw DateError("malformed locale \"" + id + "\"");
    }
    return locale;
}

PlainDate checkedInRange(PlainDate date) {
    // ICU's own limit; at it ICU quietly pins a date, and NaN would reach its field arithmetic.
    constexpr double maxSeconds = 183882168921600.0 - secondsFrom1970To2001;
    // Written as a negated less-than because comparisons with NaN are false: NaN and both
    // infinities end in the throw.
    if (!(std::fabs(date.secondsSince2001) < maxSeconds)) {
        throw DateError("date out of the calendar's range: " + std::to_string(date.secondsSince2001));
    }
    return date;
}

// Floor keeps the fraction at zero or above for dates before 2001 too: -1.25 s splits into -2 and
// 0.75, giving 750 ms after second -2. A fraction of 0.9996 rounds to 1000 ms and carries into the
// next second through the addition.
UDate toIcuMillis(PlainDate date) {
    checkedInRange(date);
    const double whole = std::floor(date.secondsSince2001);
    const double fraction = date.secondsSince2001 - whole;
    return (whole + secondsFrom1970To2001) * 1000.0 + std::round(fraction * 1000.0);
}

PlainDate fromIcuMillis(UDate millis) {
    return PlainDate{millis / 1000.0 - secondsFrom1970To2001};
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {

// Entries are few (one per zone and locale in use); the bound only guards against a caller that
// cycles through many patterns.
constexpr std::size_t maxEntries = 64;

// Objects made from zones are kept until the zone rules are read again.
template <typename T> struct Cache {
    std::uint64_t generation = 0;
    std::unordered_map<std::string, std::unique_ptr<T>> entries;
};

std::string resolvedZone(const Locality& locality) {
    return locality.timeZoneId.empty() ? userTimeZoneId() : locality.timeZoneId;
}

std::string resolvedLocale(const Locality& locality) {
    return locality.localeId.empty() ? userLocaleId() : locality.localeId;
}

// The reference stays good while other entries are added, since the map holds pointers, but a
// later call that clears the cache destroys the object. That happens when the zone generation has
// moved on or when a new key meets a full cache, so use the result at once and don't store it.
template <typename T, typename Make> T& lookup(Cache<T>& cache, const std::string& key, Make make) {
    if (const std::uint64_t generation = zoneGeneration(); cache.generation != generation) {
        cache.entries.clear();
        cache.generation = generation;
    }
    if (auto found = cache.entries.find(key); found != cache.entries.end()) {
        return *found->second;
    }
    if (cache.entries.size() >= maxEntries) {
        cache.entries.clear();
    }
    auto made = make(); // may throw; the cache stays as it was
    return *cache.entries.emplace(key, std::move(made)).first->second;
}

struct CalendarEntry {
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<ZoneOffsets> offsets;
    // Tells "not tried yet" from "tried, and offsets stayed null", so a calendar of another kind
    // is tested once.
    bool tabulated = false;
};

CalendarEntry& userCalendarEntry(const Locality& locality) {
    thread_local Cache<CalendarEntry> cache;
    const std::string zone = resolvedZone(locality);
    const std::string locale = resolvedLocale(locality);
    // The newline keeps the two ids apart, so different pairs cannot run together into one key.
    return lookup(cache, zone + '\n' + locale, [&] {
        const icu::Locale icuLocale = makeLocale(locale);
        auto icuZone = makeTimeZone(zone);
        UErrorCode status = U_ZERO_ERROR;
        auto entry = std::make_unique<CalendarEntry>();
        // ICU adopts the zone, hence the release; a failure throws below, before the entry can
        // reach the cache.
        entry->calendar.reset(icu::Calendar::createInstance(icuZone.release(), icuLocale, status));
        check(status, "cannot create a calendar");
        return entry;
    });
}

// Only the plain Gregorian calendar, switched from the Julian one long before the offset table's range,
// is the one the civil arithmetic computes.
bool isPlainGregorian(const icu::Calendar& calendar) {
    const auto* gregorian = dynamic_cast<const icu::GregorianCalendar*>(&calendar);
    constexpr UDate year1900 = -2208988800000.0;
    // The type is compared as well because ICU derives other calendars, such as the Buddhist and
    // Japanese ones, from GregorianCalendar, and they pass the cast.
    return gregorian != nullptr && std::strcmp(calendar.getType(), "gregorian") == 0 &&
           gregorian->getGregorianChange() < year1900;
}

} // namespace

icu::Calendar& userCalendar(const Locality& locality) {
    return *userCalendarEntry(locality).calendar;
}

UserCalendar userCalendarWithOffsets(const Locality& locality) {
    CalendarEntry& entry = userCalendarEntry(locality);
    // Built here and not with the entry, so callers of userCalendar() alone never pay for the
    // table. The returned pointer belongs to the cached entry and lives only as long as it does.
    if (!entry.tabulated) {
        if (isPlainGregorian(*entry.calendar)) {
            entry.offsets = ZoneOffsets::make(entry.calendar->getTimeZone());
        }
        entry.tabulated = true;
    }
    return {*entry.calendar, entry.offsets.get()};
}

icu::Calendar& gregorianCalendar(const std::string& timeZoneId) {
    thread_local Cache<icu::Calendar> cache;
    return lookup(cache, timeZoneId, [&] {
        UErrorCode status = U_ZERO_ERROR;
        // The fixed locale keeps the user's regional settings, such as the first day of the week,
        // out of this calendar.
        auto calendar = std::make_unique<icu::GregorianCalendar>(makeTimeZone(timeZoneId).release(),
                                                                 icu::Locale("en_US_POSIX"), status);
        check(status, "cannot create a Gregorian calendar");
        return std::unique_ptr<icu::Calendar>(std::move(calendar));
    });
}

Formatter& formatter(const Locality& locality, const std::string& pattern) {
    thread_local Cache<Formatter> cache;
    const std::string zone = resolvedZone(locality);
    const std::string locale = resolvedLocale(locality);
    // The pattern goes last because it may contain newlines itself.
    return lookup(cache, zone + '\n' + locale + '\n' + pattern, [&] {
        auto icuZone = makeTimeZone(zone);
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<Formatter>();
        made->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                               makeLocale(locale), status);
        check(status, "bad date pattern");
        made->format->adoptTimeZone(icuZone.release());
        // Cloned only after the zone is adopted; an earlier copy would keep the default zone and
        // print its wall time.
        made->calendar.reset(made->format->getCalendar()->clone());
        if (!made->calendar) {
            throw DateError("cannot create a calendar for formatting");
        }
        return made;
    });
}

std::string Formatter::text(UDate millis) {
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(millis, status);
    check(status, "cannot format a date");
    icu::UnicodeString out;
    icu::FieldPosition position;
    format->format(*calendar, out, position);
    return toUtf8(out);
}

} // namespace detail
} // namespace dates
