/*
 * Checks the two ways of turning an instant into text, by ICU pattern and by percent-style
 * calendar format, across locales and zones. Both table tests format one fixed instant, so the
 * rows differ only in locality and pattern. The fixture at the end changes the process-wide zone
 * and locale to test calls that name no locality, and restores them afterwards.
 */
#include "dates/DateFormatting.h"

#include "DatesTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unicode/locid.h>

namespace {

using namespace dates;
using dates_test::at;

const char* const menuPattern = "EEE M/d/yyyy hh:mm a";
const char* const alertFormat = "%A, %B %d, %Y %I:%M %p";

// Shared by both table tests, so the pattern holds an ICU pattern in one and a percent format in
// the other.
struct FormatCase {
    Locality locality;
    const char* pattern;
    const char* expected;
};

TEST(DateFormatting, FormatsByPatternInTheLocaleAndZone) {
    // 3 March 2025 21:05 in New York.
    const PlainDate date = at({2025, 3, 3, 21, 5, 0}, "America/New_York");
    // 21:05 in New York on 3 March is 03:05 on 4 March in Berlin, six hours ahead, so the weekday
    // and date change with the zone. The Buddhist year is 2025 + 543 = 2568.
    const FormatCase cases[] = {
        {dates_test::newYork, menuPattern, "Mon 3/3/2025 09:05 PM"},
        {{"America/New_York", "de_DE"}, menuPattern, "Mo. 3/3/2025 09:05 PM"},
        {{"Europe/Berlin", "de_DE"}, menuPattern, "Di. 3/4/2025 03:05 AM"},
        {{"Europe/Berlin", "de_DE"}, "EEEE, d. MMMM y, HH:mm", "Dienstag, 4. März 2025, 03:05"},
        {{"Asia/Bangkok", "th_TH@calendar=buddhist"}, "yyyy", "2568"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateStringWithFormat(date, c.pattern, c.locality), c.expected) << c.locality.localeId;
    }
}

TEST(DateFormatting, FormatsByCalendarFormat) {
    const PlainDate date = at({2025, 3, 3, 21, 5, 0}, "America/New_York");
    // A doubled percent sign gives one. An unknown conversion such as %Q and a lone percent sign
    // at the end are copied as they stand.
    const FormatCase cases[] = {
        {dates_test::newYork, alertFormat, "Monday, March 03, 2025 09:05 PM"},
        {{"America/New_York", "de_DE"}, alertFormat, "Montag, März 03, 2025 09:05 PM"},
        {{"Europe/Berlin", "en_US"}, alertFormat, "Tuesday, March 04, 2025 03:05 AM"},
        // Calendar fields stay Gregorian whatever calendar the locale names.
        {{"Asia/Bangkok", "th_TH@calendar=buddhist"}, "%Y", "2025"},
        {dates_test::newYork, "100%% at %H o'clock, %Q%", "100% at %H o'clock, %Q%"},
        {dates_test::newYork, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(descriptionWithCalendarFormat(date, c.pattern, c.locality), c.expected) << c.pattern;
    }
}

TEST(DateFormatting, RefusesAnUnknownZone) {
    const PlainDate date = at({2025, 3, 3, 21, 5, 0}, "UTC");
    EXPECT_THROW(dateStringWithFormat(date, menuPattern, {"Not/AZone", "en_US"}), DateError);
    EXPECT_THROW(descriptionWithCalendarFormat(date, alertFormat, {"Not/AZone", "en_US"}), DateError);
}

// Sets the user's zone (TZ, as the session would) and ICU's default locale for one test, and puts both
// back.
class UserDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            // Copied into a string because a later setenv may invalidate the pointer getenv
            // returned.
            savedZone_ = tz;
        }
        savedLocale_ = icu::Locale::getDefault();
    }
    void TearDown() override {
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            // An unset TZ is not the same as an empty one, so a variable that was absent is
            // removed again.
            unsetenv("TZ");
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(savedLocale_, status);
    }
    static void use(const char* zone, const char* locale) {
        setenv("TZ", zone, 1);
        // ICU functions do nothing when the status they receive already holds an error, so it must
        // start at zero.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

private:
    std::optional<std::string> savedZone_;
    icu::Locale savedLocale_;
};

TEST_F(UserDefaults, EmptyLocalityFollowsTheUsersSettingsAsTheyChange) {
    const PlainDate date = at({2025, 3, 3, 21, 5, 0}, "America/New_York");
    use("America/New_York", "en_US");
    EXPECT_EQ(userTimeZoneId(), "America/New_York");
    EXPECT_EQ(dateStringWithFormat(date, menuPattern), "Mon 3/3/2025 09:05 PM");
    // The second change comes within the same process, so settings remembered from the first would
    // fail here. The leading colon is a form TZ allows, and must not show up in the zone's name
    // below.
    use(":Europe/Berlin", "de_DE");
    EXPECT_EQ(dateStringWithFormat(date, menuPattern), "Di. 3/4/2025 03:05 AM");
    EXPECT_EQ(CalendarDate(date).timeZone(), "Europe/Berlin");
}

} // namespace
