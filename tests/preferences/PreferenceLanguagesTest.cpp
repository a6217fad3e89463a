#include "PreferenceTestSupport.h"
#include "ShippedLanguage.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using preferences::Field;
using testing_support::PreferencesFixture;

// The preferences window in German, from the shipped catalog: what it shows is German, what it stores
// is what the rest of the program reads.
class GermanPreferences : public PreferencesFixture {
protected:
    void SetUp() override {
        if (!testing_support::speakShippedLanguage("de"))
            GTEST_SKIP() << "the de catalog is not built";
    }
    void TearDown() override { testing_support::speakEnglishAgain(); }
};

TEST_F(GermanPreferences, UnsureIsShownInGermanAndStoredInEnglish) {
    prefs.set("phoneBox", "Unsure");
    auto& c = controller();
    c.showTheWindow();
    EXPECT_EQ(view.carriers.back(), "Unbekannt");
    EXPECT_EQ(view.carriers.front(), "txt.att.net (AT&T)");
    EXPECT_EQ(view.text(Field::phoneBox), "Unbekannt");
    c.applyPrefs();
    EXPECT_EQ(prefs.stringValue("phoneBox"), "Unsure");
    // Any other suffix is stored as typed, also one that looks like the English word.
    for (const char* typed : {"vtext.com (Verizon)", "sms.example.org"}) {
        view.type(Field::phoneBox, typed);
        c.applyPrefs();
        EXPECT_EQ(prefs.stringValue("phoneBox"), typed);
    }
}

TEST_F(GermanPreferences, TheQuickRemindListShowsGermanAndKeepsTheStoredIntervals) {
    prefs.set("quickRemindMenuArray", plist::Array{"5 Minutes", "1 Day 2 Hours ", "90 Seconds"});
    controller().showTheWindow();
    EXPECT_EQ(view.quickItems, (std::vector<std::string>{"5 Minuten", "1 Tag 2 Stunden ", "90 Seconds"}));
    EXPECT_EQ(prefs.arrayValue("quickRemindMenuArray"),
              (plist::Array{"5 Minutes", "1 Day 2 Hours ", "90 Seconds"}));
}

} // namespace
