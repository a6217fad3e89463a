#pragma once

#include <stdexcept>
#include <string>

namespace dates {

// An ICU failure: an unknown time zone, a malformed locale or pattern, a calendar that cannot compute.
class DateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where calendar arithmetic and formatting happen: an ICU time zone id ("Europe/Berlin") and an ICU
// locale id ("de_DE", "en_US@calendar=buddhist"). An empty field means the user's own setting, which is
// ICU's process default (read by ICU from TZ and LANG/LC_*), looked up at every call so that a changed
// default takes effect at once. Tests pass explicit ids instead of touching the machine's settings.
struct Locality {
    std::string timeZoneId;
    std::string localeId;
};

// The user's current time zone and locale ids, as ICU's process defaults give them.
std::string userTimeZoneId();
std::string userLocaleId();

// Throws DateError unless id names a time zone ICU knows (a zone ICU does not know would otherwise
// silently behave as GMT).
void checkTimeZoneId(const std::string& id);

} // namespace dates
