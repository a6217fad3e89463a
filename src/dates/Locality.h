#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dates {

// A date failure: an unknown time zone, a malformed locale or pattern, a calendar that cannot compute.
class DateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where calendar arithmetic and formatting happen: a time zone id ("Europe/Berlin") and an ICU locale
// id ("de_DE", "en_US@calendar=buddhist"). Zone rules always come from the system's time zone database
// (/usr/share/zoneinfo); ICU's compiled-in copy, years older, stands in only for a zone the system
// cannot give. An empty field means the user's own
// setting: the zone of TZ or /etc/localtime, as every program of the desktop reads it, and ICU's
// default locale (read by ICU from LANG/LC_*), or the one the application chose with setUserLocaleId()
// (UserFormats.h: the application follows LC_TIME). Tests pass explicit ids instead of touching the
// machine's settings.
struct Locality {
    std::string timeZoneId;
    std::string localeId;
};

// The user's current time zone id (a name of the database such as "Europe/Berlin", or what TZ holds
// when it names no zone of the database) and locale id. A changed TZ takes effect at once; a changed
// /etc/localtime at the next reloadZoneRules().
std::string userTimeZoneId();
std::string userLocaleId();

// Throws DateError unless id names a time zone (an unknown zone would otherwise silently behave as
// GMT).
void checkTimeZoneId(const std::string& id);

// Zone rules are read once and kept. This forgets them, and the user's zone, so that the next use reads
// them afresh (after a tzdata update or a move to another zone); the user's zone is read at once.
void reloadZoneRules();

// Where the one line about a zone that cannot be read (and what is used instead) goes. Lines from
// before a log is set are kept for it; an empty function keeps them again.
void setZoneLog(std::function<void(std::string_view)> log);

} // namespace dates
