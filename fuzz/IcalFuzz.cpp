// Any bytes as an iCalendar text, expanded into a week: must never crash, hang or leak.
#include "calendar/IcalEvents.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)calendar::icalEventsBetween(text, plist::Date{739065600.0}, plist::Date{739670400.0}, "fuzz",
                                      "UTC");
    return 0;
}
