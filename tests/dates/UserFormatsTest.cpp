/*
 * Follows a locale to a written date: userDatePattern picks the pattern for a locale and style,
 * and dateStringWithFormat writes with it under the same Locality, so that names and digits fit
 * the pattern. Further tests check where the user's own locale comes from: POSIX environment
 * variables turned into an ICU id, or a choice set by the program. Both are state of the whole
 * process, so the tests that change them run in a fixture that restores the variables and drops
 * the choice.
 */
#include "dates/UserFormats.h"

#include "DatesTestSupport.h"
#include "dates/DateFormatting.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace dates;
using dates_test::at;

struct LocaleCase {
    const char* localeId;
    const char* pattern;  // the date and time pattern
    const char* expected; // 3 March 2025 21:05 in New York
};

// The US and the C locale keep the one pattern they always had; every other locale, English ones
// included, gets its own conventions, the hour in its own cycle.
const LocaleCase kLocales[] = {
    {"en_US", "EEE M/d/yyyy hh:mm a", "Mon 3/3/2025 09:05 PM"},
    {"en_US_POSIX", "EEE M/d/yyyy hh:mm a", "Mon 3/3/2025 09:05 PM"},
    {"C", "EEE M/d/yyyy hh:mm a", "Mon 3/3/2025 09:05 PM"},
    {"en", "EEE M/d/yyyy hh:mm a", "Mon 3/3/2025 09:05 PM"},
    {"en_US@calendar=gregorian", "EEE M/d/yyyy hh:mm a", "Mon 3/3/2025 09:05 PM"},
    {"en_GB", "EEE, dd/MM/yyyy, HH:mm", "Mon, 03/03/2025, 21:05"},
    {"en_AU", "EEE, dd/MM/yyyy, h:mm\u202Fa", "Mon, 03/03/2025, 9:05\u202Fpm"},
    {"de_DE", "EEE, d.M.yyyy, HH:mm", "Mo., 3.3.2025, 21:05"},
    {"fr_FR", "EEE dd/MM/yyyy HH:mm", "lun. 03/03/2025 21:05"},
    {"pl_PL", "EEE, d.MM.yyyy, HH:mm", "pon., 3.03.2025, 21:05"},
    {"ja_JP", "yyyy/M/d(EEE) H:mm", "2025/3/3(月) 21:05"},
    {"ar_EG", "EEE، d\u200F/M\u200F/yyyy، h:mm a", "الاثنين، ٣\u200F/٣\u200F/٢٠٢٥، ٩:٠٥ م"},
    {"zh_CN", "yyyy/M/d EEE HH:mm", "2025/3/3 周一 21:05"}, // a space between touching fields
};

TEST(UserFormats, EachLocaleGetsItsOwnPatternAndTheUsKeepTheirs) {
    // An evening hour, so that the two clocks differ in the text: 21:05 against 9:05. Day and
    // month are both 3, so a swapped order would show only in the pattern check below.
    const PlainDate date = at({2025, 3, 3, 21, 5, 0}, "America/New_York");
    for (const auto& c : kLocales) {
        const Locality locality{"America/New_York", c.localeId};
        const std::string& pattern = userDatePattern(DateStyle::dateAndTime, locality);
        EXPECT_EQ(pattern, c.pattern) << c.localeId;
        EXPECT_EQ(dateStringWithFormat(date, pattern, locality), c.expected) << c.localeId;
    }
}

TEST(UserFormats, TheUsPartsAreThoseOfTheFixedPatterns) {
    const Locality us{"America/New_York", "en_US"};
    EXPECT_EQ(userDatePattern(DateStyle::date, us), "EEE M/d/yyyy");
    EXPECT_EQ(userDatePattern(DateStyle::time, us), "hh:mm a");
    // Compared with the converted strftime format and not with a literal, so the two must change
    // together.
    EXPECT_EQ(userDatePattern(DateStyle::spelledOut, us), patternForCalendarFormat("%A, %B %d, %Y %I:%M %p"));
    // Neither language nor region decides alone: en_GB shares the language and es_US the region,
    // yet both are refused.
    EXPECT_FALSE(usesUsFormats("en_GB"));
    EXPECT_FALSE(usesUsFormats("es_US")) << "Spanish in the US writes Spanish dates";
    EXPECT_TRUE(usesUsFormats("C"));
}

TEST(UserFormats, GermanDatesAreWrittenOnTheTwentyFourHourClockWithGermanNames) {
    const Locality berlin{"Europe/Berlin", "de_DE"};
    const PlainDate date = at({2025, 3, 3, 21, 5, 0}, "Europe/Berlin");
    EXPECT_EQ(userDatePattern(DateStyle::time, berlin), "HH:mm");
    EXPECT_EQ(dateStringWithFormat(date, userDatePattern(DateStyle::spelledOut, berlin), berlin),
              "Montag, 3. März 2025 um 21:05");
}

TEST(UserFormats, PosixLocaleNamesBecomeIcuIds) {
    // The codeset after the dot and the modifier after the @ are dropped; C, with or without a
    // codeset, and POSIX become en_US_POSIX. An empty name stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de_DE"},
        {"de_DE.utf8@euro", "de_DE"},
        {"pt_BR", "pt_BR"},
        {"C", "en_US_POSIX"},
        {"C.UTF-8", "en_US_POSIX"},
        {"POSIX", "en_US_POSIX"},
        {"", ""},
        {"ja_JP.eucJP", "ja_JP"},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(localeIdForPosixName(name), id) << name;
}

// Sets the locale variables for one test and puts them back.
class LocaleEnvironment : public ::testing::Test {
protected:
    // A variable that a test here sets must be listed, or it would stay set for later tests.
    // LC_MESSAGES is listed for that reason, though dates must ignore it.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_TIME", "LANG", "LC_MESSAGES"};
    void SetUp() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            // Copied, since getenv's pointer may not survive the next change of the environment. A
            // variable set to empty is saved as an empty string, while an unset one stays nullopt
            // and is unset again in TearDown.
            if (const char* value = std::getenv(kVariables[i]))
                saved_[i] = value;
            unsetenv(kVariables[i]);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved_[i])
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
        setUserLocaleId({});
    }

private:
    std::optional<std::string> saved_[std::size(kVariables)];
};

// The variables set earlier stay set, so each new value has to win over them: LC_TIME over LANG,
// then LC_ALL over both.
TEST_F(LocaleEnvironment, DatesFollowTheTimeCategoryNotTheLanguage) {
    EXPECT_EQ(timeLocaleFromEnvironment(), "");
    setenv("LANG", "fr_FR.UTF-8", 1);
    setenv("LC_MESSAGES", "en_US.UTF-8", 1);
    EXPECT_EQ(timeLocaleFromEnvironment(), "fr_FR");
    setenv("LC_TIME", "de_DE.UTF-8", 1);
    EXPECT_EQ(timeLocaleFromEnvironment(), "de_DE");
    setenv("LC_ALL", "", 1); // set but empty: as unset
    EXPECT_EQ(timeLocaleFromEnvironment(), "de_DE");
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(timeLocaleFromEnvironment(), "en_US_POSIX");
}

TEST_F(LocaleEnvironment, TheChosenLocaleIsTheUsersForEveryDate) {
    const PlainDate date = at({2025, 3, 3, 21, 5, 0}, "America/New_York");
    // The empty id stands for the user's locale, so the German text below depends on
    // setUserLocaleId.
    const Locality userLocale{"America/New_York", ""};
    setUserLocaleId("de_DE");
    EXPECT_EQ(userLocaleId(), "de_DE");
    EXPECT_EQ(dateStringWithFormat(date, userDatePattern(DateStyle::dateAndTime, userLocale), userLocale),
              "Mo., 3.3.2025, 21:05");
    setUserLocaleId({});
    EXPECT_EQ(userDatePattern(DateStyle::dateAndTime, {"", "en_US"}), "EEE M/d/yyyy hh:mm a");
}

} // namespace
