#include "alerts/AlertWindowController.h"
#include "dates/CalendarDate.h"

#include <gtest/gtest.h>

namespace {

// The alert spells the date out: in the US as it always did, elsewhere as the locale spells it.
TEST(AlertDateText, SpellsTheDateOutInTheUsersLocale) {
    const plist::Date date = dates::CalendarDate::dateWithYear(2025, 3, 3, 21, 5, 0, "Europe/Berlin");
    const std::pair<const char*, const char*> cases[] = {
        {"en_US", "Monday, March 03, 2025 09:05 PM"},
        {"en_US_POSIX", "Monday, March 03, 2025 09:05 PM"},
        {"de_DE", "Montag, 3. März 2025 um 21:05"},
        {"fr_FR", "lundi 3 mars 2025 à 21:05"},
    };
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(alerts::alertDateText(date, {"Europe/Berlin", locale}), expected) << locale;
}

} // namespace
