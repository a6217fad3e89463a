#include "ShippedLanguage.h"
#include "editor/IntervalText.h"
#include "preferences/QuickRemindMenu.h"
#include "store/RegisteredDefaults.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// English shows every stored interval exactly as stored, whatever it is: the menus stay as they were.
TEST(ShownInterval, EnglishShowsTheStoredTextUnchanged) {
    std::vector<std::string> stored;
    for (const plist::Value& item : store::defaultQuickRemindMenu())
        stored.push_back(item.asString());
    for (const char* text : {"1 Hour 30 Minutes", "2 Days 1 Minute", "0 Minutes", "1 Day 2 Hours 3 Minutes",
                             // Not all well-formed pairs: shown as stored.
                             "90 Seconds", "2 Day", "1 Days", "1 minute", "01 Minute", "-5 Minutes", "Minute",
                             "1  Minute", "2 Hours 5", "Lunch", "", "99999999999 Minutes"})
        stored.emplace_back(text);
    // What the preferences' editor stores, with its space at the end.
    stored.push_back(preferences::quickRemindItem("1", "2", "30"));
    stored.push_back(preferences::quickRemindItem("", "", "5"));
    for (const std::string& text : stored)
        EXPECT_EQ(editor::shownInterval(text), text) << '"' << text << '"';
}

using testing_support::ShippedCatalog;

// Each number takes the plural form of its own: 1, 2-4 and 22-24, 5-21 and 25 are three forms in Polish.
TEST_F(ShippedCatalog, PolishIntervalsTakeThePluralFormOfEachNumber) {
    speak("pl");
    if (IsSkipped())
        return;
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"1 Minute", "1 minuta"},
        {"2 Minutes", "2 minuty"},
        {"5 Minutes", "5 minut"},
        {"22 Minutes", "22 minuty"},
        {"25 Minutes", "25 minut"},
        {"1 Hour", "1 godzina"},
        {"12 Hours", "12 godzin"},
        {"1 Day", "1 dzień"},
        {"2 Days 1 Minute", "2 dni 1 minuta"},
        {"1 Day 3 Hours 15 Minutes ", "1 dzień 3 godziny 15 minut "},
        {"90 Seconds", "90 Seconds"},
        {"Lunch", "Lunch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editor::shownInterval(c.stored), c.shown) << c.stored;
    // What is shown is never read back: the stored text keeps its meaning.
    EXPECT_EQ(editor::stringToSeconds("2 Days 1 Minute"), 2 * 86400 + 60);
}

// The parts are joined by the catalog's own joiner, so the order and the word between can change.
TEST_F(ShippedCatalog, ArabicJoinsThePartsWithItsOwnWord) {
    speak("ar");
    if (IsSkipped())
        return;
    EXPECT_EQ(editor::shownInterval("1 Minute"), "دقيقة واحدة");
    EXPECT_EQ(editor::shownInterval("2 Hours"), "ساعتان");
    EXPECT_EQ(editor::shownInterval("1 Day 5 Minutes"), "يوم واحد و5 دقائق");
}

} // namespace
