#include "i18n/Translate.h"

#include "TemporaryFolder.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// Polish: three plural forms, the second for 2-4, 22-24, … but not 12-14.
constexpr const char* kPolish = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Language: pl\n"
"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\n"

msgid "Snooze"
msgstr "Drzemka"

msgctxt "menu"
msgid "Open"
msgstr "Otwórz"

msgctxt "window title"
msgid "Open"
msgstr "Otwieranie"

#, qt-format
msgid "Remind me in %1"
msgstr "Przypomnij za %1"

#, qt-plural-format
msgid "%n minute"
msgid_plural "%n minutes"
msgstr[0] "%n minuta"
msgstr[1] "%n minuty"
msgstr[2] "%n minut"

#, qt-plural-format
msgctxt "countdown"
msgid "in %n minutes"
msgid_plural "in %n minutes"
msgstr[0] "za %n minutę"
msgstr[1] "za %n minuty"
msgstr[2] "za %n minut"
)";

// The catalog compiled as the build compiles ours, under a folder of the test's own, with the user's
// language set as a user sets it.
class PolishCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        const auto messages = folder / "pl" / "LC_MESSAGES";
        std::filesystem::create_directories(messages);
        std::ofstream(folder / "pl.po") << kPolish;
        const std::string compile = std::string(DORVANE_MSGFMT) + " -c --check-format -o '" +
                                    (messages / "dorvane.mo").string() + "' '" + (folder / "pl.po").string() +
                                    "'";
        ASSERT_EQ(std::system(compile.c_str()), 0); // NOLINT(concurrency-mt-unsafe,cert-env33-c)
        ::setenv("LC_ALL", "C.UTF-8", 1);           // NOLINT(concurrency-mt-unsafe)
        ::setenv("LANGUAGE", "pl", 1);              // NOLINT(concurrency-mt-unsafe)
        i18n::bindCatalog(folder.path().string());
    }
    testing_support::TemporaryFolder folder;
};

TEST_F(PolishCatalog, TextsAndContextsComeFromTheCatalog) {
    EXPECT_EQ(i18n::tr("Snooze"), "Drzemka");
    EXPECT_EQ(i18n::translated(i18n::noop("Snooze")), "Drzemka");
    EXPECT_EQ(i18n::trc("menu", "Open"), "Otwórz");
    EXPECT_EQ(i18n::trc("window title", "Open"), "Otwieranie");
    // Neither a context the catalog lacks nor the text without one borrows another context's text.
    EXPECT_EQ(i18n::trc("button", "Open"), "Open");
    EXPECT_EQ(i18n::tr("Open"), "Open");
    EXPECT_EQ(i18n::tr("Not in the catalog"), "Not in the catalog");
    EXPECT_EQ(i18n::fill(i18n::tr("Remind me in %1"), {"5 min"}), "Przypomnij za 5 min");
}

TEST_F(PolishCatalog, PluralFormsFollowPolishRules) {
    struct Case {
        std::int64_t n;
        const char* minutes;
        const char* countdown;
    };
    for (const Case& c : {Case{1, "1 minuta", "za 1 minutę"}, Case{2, "2 minuty", "za 2 minuty"},
                          Case{5, "5 minut", "za 5 minut"}, Case{12, "12 minut", "za 12 minut"},
                          Case{22, "22 minuty", "za 22 minuty"}, Case{25, "25 minut", "za 25 minut"},
                          Case{0, "0 minut", "za 0 minut"}}) {
        EXPECT_EQ(i18n::trn("%n minute", "%n minutes", c.n), c.minutes) << c.n;
        EXPECT_EQ(i18n::trnc("countdown", "in %n minutes", "in %n minutes", c.n), c.countdown) << c.n;
    }
    // A context the catalog lacks keeps English, in its English form.
    EXPECT_EQ(i18n::trnc("elsewhere", "%n minute", "%n minutes", 1), "1 minute");
    EXPECT_EQ(i18n::trnc("elsewhere", "%n minute", "%n minutes", 22), "22 minutes");
}

TEST_F(PolishCatalog, LanguageWithoutCatalogIsEnglish) {
    ::setenv("LANGUAGE", "de", 1);             // NOLINT(concurrency-mt-unsafe)
    i18n::bindCatalog((folder / "").string()); // a new binding, so gettext forgets what it looked up
    EXPECT_EQ(i18n::tr("Snooze"), "Snooze");
    EXPECT_EQ(i18n::trn("%n minute", "%n minutes", 1), "1 minute");
    EXPECT_EQ(i18n::trn("%n minute", "%n minutes", 5), "5 minutes");
}

// In a process of its own: nothing bound, though the user asks for Polish.
TEST(UnboundCatalog, EveryTextStaysEnglish) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("LC_ALL", "C.UTF-8", 1); // NOLINT(concurrency-mt-unsafe)
            ::setenv("LANGUAGE", "pl", 1);    // NOLINT(concurrency-mt-unsafe)
            const bool english =
                i18n::tr("Snooze") == "Snooze" && i18n::trc("menu", "Open") == "Open" &&
                i18n::trn("%n minute", "%n minutes", 1) == "1 minute" &&
                i18n::trn("%n minute", "%n minutes", 2) == "2 minutes" &&
                i18n::trnc("countdown", "in %n minutes", "in %n minutes", 1) == "in 1 minutes";
            std::exit(english ? 0 : 1); // NOLINT(concurrency-mt-unsafe)
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Fill, PlaceholdersAreFilledInOnePass) {
    struct Case {
        const char* text;
        std::initializer_list<std::string_view> values;
        const char* filled;
    };
    for (const Case& c : {
             Case{"%1 at %2", {"Lunch", "12:00"}, "Lunch at 12:00"},
             Case{"%2 before %1", {"a", "b"}, "b before a"}, // a translation may move the words
             Case{"%1 and %1", {"x"}, "x and x"},
             // A value is never read again: its own "%2" stays.
             Case{"%1 then %2", {"costs %2", "b"}, "costs %2 then b"},
             // A placeholder without a value stays, to be seen rather than silently dropped.
             Case{"%1 of %3", {"a", "b"}, "a of %3"},
             Case{"%1", {}, "%1"},
             // Only %1 … %9: "%10" is the first value and a 0.
             Case{"%10", {"a"}, "a0"},
             Case{"100% of %1, %0, %% and a last %", {"x"}, "100% of x, %0, %% and a last %"},
             Case{"", {"x"}, ""},
         }) {
        EXPECT_EQ(i18n::fill(c.text, c.values), c.filled) << c.text;
    }
}

} // namespace
