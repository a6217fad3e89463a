#include "ShippedLanguage.h"
#include "menu/CountdownText.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The countdowns in the shipped catalogs, as the build made them: each number takes its language's own
// plural form, also where English says "minutes" for every number.
using testing_support::ShippedCatalog;

dates::CalendarDifference minutes(int n) {
    dates::CalendarDifference d;
    d.minutes = n;
    return d;
}

TEST_F(ShippedCatalog, PolishCountdownsTakeThePluralFormOfEachNumber) {
    speak("pl");
    if (IsSkipped())
        return;
    struct Case {
        int n;
        const char* word; // the form Polish takes after the number
    };
    // 1: singular; 2-4, 22-24: the few form; 5-21, 25: the many form.
    for (const Case& c : {Case{1, "minut"}, Case{2, "minuty"}, Case{4, "minuty"}, Case{5, "minut"},
                          Case{12, "minut"}, Case{22, "minuty"}, Case{25, "minut"}}) {
        const std::string menuText = menu::countdownText(minutes(c.n));
        const std::string spoken = menu::minuteCountdownText(minutes(c.n));
        const std::string number = std::to_string(c.n) + " ";
        EXPECT_NE(menuText.find(number + c.word), std::string::npos) << c.n << ": " << menuText;
        EXPECT_NE(spoken.find(number + c.word), std::string::npos) << c.n << ": " << spoken;
        if (std::string(c.word) == "minut") { // and not the few form, which begins with it
            EXPECT_EQ(menuText.find(number + "minuty"), std::string::npos) << c.n << ": " << menuText;
        }
    }
    EXPECT_EQ(menu::countdownText(minutes(1)).find("1 minuty"), std::string::npos);
}

TEST_F(ShippedCatalog, EnglishStaysAsItWasWithoutALanguage) {
    EXPECT_EQ(menu::countdownText(minutes(1)), "1 minutes, 0 seconds");
    EXPECT_EQ(menu::minuteCountdownText(minutes(1)), "in 1 minute");
}

} // namespace
