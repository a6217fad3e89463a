// The Calendar tab of the preferences window over a fake calendar import and credential store.
#include "PreferenceTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::PreferencesFixture;
using Box = preferences::Box;
using Kind = preferences::PreferenceCalendar::SourceKind;
using NewSource = preferences::PreferenceWindowView::NewSource;

// Gives each test a private folder with one real calendar file, because file sources are checked
// against the disk. The controller comes from the base fixture and is built on the first
// controller() call, so fakes that must be seen at start-up are filled before it.
class CalendarTabTest : public PreferencesFixture {
protected:
    CalendarTabTest() {
        // Process id and test name together keep tests that run in parallel out of each other's
        // folders.
        folder =
            fs::temp_directory_path() / ("dorvane-calendar-tab-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        // The stream is a temporary: it closes at the end of the statement, so the file is
        // complete before a test uses it.
        std::ofstream(folder / "week.ics") << "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    }
    ~CalendarTabTest() override { fs::remove_all(folder); }

    // Adds through the Add… dialog as if the user typed source into it.
    void add(NewSource source) {
        // Replaces whatever was typed before with a single answer. If that answer is refused, the
        // dialog has no second one to take and ends without a source.
        view.typedSources = {std::move(source)};
        controller().addCalendarSource();
    }

    fs::path folder;
};

TEST_F(CalendarTabTest, ShowsTheCalendarsEventsAndSourcesAndReloadsWhenTheyChange) {
    calendar.calendars = {{"cal-1", "Work", "Nextcloud", true}, {"cal-2", "Home", "Nextcloud", false}};
    calendar.events = {{"Dentist", "Mon 6/2/2025 09:30 AM"}};
    calendar.sourceRows = {{"s1", Kind::caldav, "https://cloud.example.org/dav", "anna", "",
                            "Read at 09:12, 4 events this week"},
                           {"s2", Kind::subscription, "webcal://example.org/h.ics", "",
                            "wrong user name or password", "wrong user name or password"}};
    // This first call builds the controller and runs init(), which fills the tab from the tables
    // set above. The window itself is not shown.
    controller();
    EXPECT_TRUE(view.calendarAvailable);
    ASSERT_EQ(view.calendarRows.size(), 2u);
    EXPECT_EQ(view.calendarRows[1].title, "Home");
    ASSERT_EQ(view.eventRows.size(), 1u);
    EXPECT_EQ(view.eventRows[0].title, "Dentist");
    ASSERT_EQ(view.sourceLines.size(), 2u);
    EXPECT_EQ(view.sourceLines[0].title, "CalDAV account: anna at https://cloud.example.org/dav");
    EXPECT_EQ(view.sourceLines[0].status, "Read at 09:12, 4 events this week");
    EXPECT_FALSE(view.sourceLines[0].failed);
    EXPECT_EQ(view.sourceLines[1].title, "Subscription: webcal://example.org/h.ics");
    EXPECT_EQ(view.sourceLines[1].status, "wrong user name or password");
    // The failed mark follows the row's error, not its status: the first row has a status text
    // too, but an empty error.
    EXPECT_TRUE(view.sourceLines[1].failed);

    controller().calendarReadChanged("cal-2", true);
    EXPECT_TRUE(calendar.calendars[1].read);

    calendar.events.push_back({"Standup", "Tue 6/3/2025 10:00 AM"});
    calendar.sourceRows[1].error.clear();
    calendar.sourceRows[1].status = "Read at 09:13, 0 events this week";
    // The controller must have installed this callback during start-up. The test stops here if it
    // did not, since the next line calls it.
    ASSERT_TRUE(calendar.tablesChanged);
    calendar.tablesChanged();
    EXPECT_EQ(view.eventRows.size(), 2u);
    EXPECT_EQ(view.sourceLines[1].status, "Read at 09:13, 0 events this week");
    EXPECT_FALSE(view.sourceLines[1].failed);
}

TEST_F(CalendarTabTest, WithoutCalendarImportTheTabIsDisabledAndTheSwitchIsStillStored) {
    calendar.usable = false;
    controller();
    EXPECT_FALSE(view.calendarAvailable);
    view.check(Box::importEvents, true);
    // The handler takes no argument and reads the box from the view, so check() has to come first.
    // The choice is stored even though no import can start.
    controller().importEventsChanged();
    EXPECT_TRUE(prefs.boolValue("importEventsFromCalendar"));
    EXPECT_EQ(calendar.imports, 0);
    controller().addCalendarSource();
    EXPECT_EQ(view.sourceDialogs, 0);
}

TEST_F(CalendarTabTest, TheButtonAndTheSwitchShowTheSummaryAsTheWindowsSheet) {
    controller().showTheWindow();
    controller().importCalendarEvents();
    EXPECT_TRUE(dialogs.asked.empty()) << "the summary waits for every source";
    expectSheets(1);
    // Beeps are compared with the count just before the import finishes, so earlier ones do not
    // matter.
    const int beeps = dialogs.beeps;
    calendar.finishImports("2 events imported. 1 skipped.");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Import processed.");
    EXPECT_EQ(dialogs.asked[0].message, "2 events imported. 1 skipped.");
    EXPECT_EQ(dialogs.beeps, beeps + 1);

    view.check(Box::importEvents, true);
    controller().importEventsChanged();
    EXPECT_TRUE(calendar.enabled);
    expectSheets(1);
    calendar.finishImports("Nothing new.");
    // The list of asked sheets is not cleared between imports: one from the button and one from
    // the switch make two.
    EXPECT_EQ(dialogs.asked.size(), 2u);

    view.check(Box::importEvents, false);
    controller().importEventsChanged();
    EXPECT_FALSE(calendar.enabled);
    EXPECT_TRUE(calendar.waitingSummaries.empty()) << "switching off imports nothing";
}

TEST_F(CalendarTabTest, ChecksANewSourceBeforeAddingIt) {
    // One dialog entry and whether it must end up in the list of sources.
    struct Case {
        Kind kind;
        std::string location;
        std::string user;
        bool added;
    };
    const std::string file = (folder / "week.ics").string();
    const Case cases[] = {
        {Kind::file, file, "", true},
        {Kind::file, (folder / "missing.ics").string(), "", false},
        {Kind::file, folder.string(), "", false}, // a folder is not a calendar file
        {Kind::file, "week.ics", "", false},      // relative: to where?
        {Kind::file, "", "", false},
        {Kind::subscription, "https://example.org/cal.ics", "", true},
        {Kind::subscription, "WEBCAL://example.org/cal.ics", "", true},
        {Kind::subscription, "http://[::1]:8080/cal.ics", "", true},
        {Kind::subscription, "ftp://example.org/cal.ics", "", false},
        {Kind::subscription, "example.org/cal.ics", "", false},
        {Kind::subscription, "https:///cal.ics", "", false},
        {Kind::subscription, "https://user@/cal.ics", "", false},
        {Kind::subscription, "https://example.org/a b.ics", "", false},
        {Kind::caldav, "https://cloud.example.org/dav", "anna", true},
        {Kind::caldav, "http://127.0.0.1:5232/", "anna", true},
        {Kind::caldav, "http://cloud.example.org/dav", "anna", false}, // the password would go in the clear
        {Kind::caldav, "webcal://cloud.example.org/dav", "anna", false},
        {Kind::caldav, "https://cloud.example.org/dav", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // Counted anew for each case because the list grows: after the first file is accepted, the
        // missing one must leave it at 1.
        const std::size_t before = calendar.sourceRows.size();
        add({c.kind, c.location, c.user, ""});
        EXPECT_EQ(calendar.sourceRows.size(), before + (c.added ? 1 : 0));
        // A refusal is said inside the dialog, never as a sheet that would close it.
        EXPECT_EQ(view.sourceProblems.size(), c.added ? 0u : 1u);
        EXPECT_TRUE(dialogs.asked.empty());
    }
    // The accepted file was the first row added, and its path is stored exactly as typed.
    EXPECT_EQ(calendar.sourceRows[0].location, file);
    EXPECT_EQ(view.sourceLines.size(), calendar.sourceRows.size());
    controller().addCalendarSource(); // cancelled
    EXPECT_EQ(view.sourceLines.size(), calendar.sourceRows.size());
}

TEST_F(CalendarTabTest, ARefusedSourceKeepsTheDialogOpenUntilTheUserCorrectsIt) {
    const std::string file = (folder / "week.ics").string();
    // All three answers go into one dialog: the first has no scheme, the second would send a
    // password over plain http, and the third is accepted and closes it.
    view.typedSources = {{Kind::subscription, "example.org/cal.ics", "", ""},
                         {Kind::caldav, "http://cloud.example.org/dav", "anna", "pw"},
                         {Kind::caldav, "https://cloud.example.org/dav", "anna", "pw"}};
    controller().addCalendarSource();
    EXPECT_EQ(view.sourceDialogs, 1);
    ASSERT_EQ(view.sourceProblems.size(), 2u);
    EXPECT_NE(view.sourceProblems[0].find("\"example.org/cal.ics\" is not a calendar address"),
              std::string::npos);
    EXPECT_NE(view.sourceProblems[1].find("encrypted connection"), std::string::npos);
    ASSERT_EQ(calendar.sourceRows.size(), 1u);
    EXPECT_EQ(calendar.sourceRows[0].location, "https://cloud.example.org/dav");

    // The same calendar twice is refused; the same server for another user is another account.
    view.typedSources = {{Kind::caldav, "https://cloud.example.org/dav", "anna", "pw"},
                         {Kind::caldav, "https://cloud.example.org/dav", "bob", "pw"}};
    controller().addCalendarSource();
    // The problems belong to the latest dialog, so the two from before are gone. Anna's account is
    // the duplicate, and bob's is then accepted as the second row.
    ASSERT_EQ(view.sourceProblems.size(), 1u);
    EXPECT_EQ(view.sourceProblems[0],
              "\"https://cloud.example.org/dav\" is already in the list of calendars.");
    EXPECT_EQ(calendar.sourceRows.size(), 2u);
    add({Kind::file, file, "", ""});
    add({Kind::file, file, "", ""});
    // The second add of the same file is the one refused. The first would have left this list
    // empty.
    EXPECT_EQ(view.sourceProblems.size(), 1u);
    EXPECT_EQ(calendar.sourceRows.size(), 3u);
    EXPECT_TRUE(dialogs.asked.empty());
}

// Follows the order of the work: the row is added at once, the password waits in the credential
// store, and the account is read again after the store has answered.
TEST_F(CalendarTabTest, AnAccountsPasswordGoesToTheCredentialStoreAndTheAccountIsReadAgain) {
    add({Kind::caldav, "https://cloud.example.org/dav", "anna", "s3cret-Pass"});
    ASSERT_EQ(calendar.sourceRows.size(), 1u);
    EXPECT_EQ(calendar.sourceRows[0].user, "anna");
    EXPECT_TRUE(calendar.reloaded.empty()) << "not before the password is kept";
    credentials.answer();
    // The key is "caldav:" plus the source's identifier, so it does not depend on the address or
    // the user name.
    EXPECT_EQ(credentials.secrets["caldav:source-1"], "s3cret-Pass");
    EXPECT_EQ(calendar.reloaded, std::vector<std::string>{"source-1"});
    EXPECT_EQ(credentials.stored, "") << "not the SMTP password";
    EXPECT_FALSE(log.anyContains("s3cret-Pass"));
    // The kind is tested first because asString() throws for a value that is not a string.
    for (const auto& [key, value] : prefs.stored)
        EXPECT_FALSE(value.isString() && value.asString().find("s3cret-Pass") != std::string::npos) << key;

    // A keyring that refuses: said on the window, and the account is not read again for nothing.
    credentials.refuse = true;
    add({Kind::caldav, "https://other.example.org/dav", "bob", "another"});
    // The answer to the sheet is queued before the store replies, since the reply is what brings
    // the sheet up.
    expectSheets(1);
    credentials.answer();
    EXPECT_EQ(dialogs.asked.back().title, "Password Not Saved");
    // The one entry is still the first account's reload.
    EXPECT_EQ(calendar.reloaded.size(), 1u);
    // count() is used because operator[] would create the very entry that must be absent.
    EXPECT_EQ(credentials.secrets.count("caldav:source-2"), 0u);

    // A file or subscription has no password, whatever the dialog held.
    credentials.refuse = false;
    // The typed user is dropped as well as the password: the row keeps an empty user and nothing
    // is sent to the store.
    add({Kind::subscription, "https://example.org/cal.ics", "ignored", "ignored"});
    EXPECT_EQ(credentials.waiting(), 0u);
    EXPECT_EQ(calendar.sourceRows.back().user, "");
}

TEST_F(CalendarTabTest, RemovingASourceForgetsItsPassword) {
    add({Kind::caldav, "https://cloud.example.org/dav", "anna", "pw"});
    add({Kind::file, (folder / "week.ics").string(), "", ""});
    // The password has to be in the store before the removal, or its absence at the end would
    // prove nothing.
    credentials.answer();
    // Row -1 stands for no selection, and removing then leaves both sources in place.
    view.sourceRow = -1;
    controller().removeCalendarSource();
    EXPECT_EQ(calendar.sourceRows.size(), 2u) << "nothing selected";

    view.sourceRow = 0;
    controller().removeCalendarSource();
    ASSERT_EQ(calendar.sourceRows.size(), 1u);
    // The file source was row 1 and has moved up to row 0, so the account was the one removed.
    EXPECT_EQ(calendar.sourceRows[0].kind, Kind::file);
    EXPECT_EQ(view.sourceLines.size(), 1u);
    // Forgetting the password is a request to the store as well, so the result is checked after
    // the store has answered.
    credentials.answer();
    EXPECT_EQ(credentials.secrets.count("caldav:source-1"), 0u);
}

// Edit… opens the dialog filled with the source; what it saves is checked as a new source is (except
// against itself), kept under the same identifier, and a new password goes to the keyring.
TEST_F(CalendarTabTest, EditingASourceKeepsItsIdentifier) {
    add({Kind::caldav, "https://cloud.example.org/dav", "anna", "pw"});
    add({Kind::subscription, "https://example.org/a.ics", "", ""});
    credentials.answer();
    view.sourceRow = 0;
    // The first answer is refused for plain http and the second changes the user from anna to
    // anna.b, both within the same edit.
    view.typedSources = {{Kind::caldav, "http://cloud.example.org/dav", "anna", ""},
                         {Kind::caldav, "https://cloud.example.org/dav", "anna.b", ""}};
    controller().editCalendarSource();
    ASSERT_EQ(view.sourceProblems.size(), 1u) << "checked as a new source is";
    // The dialog was filled once for two answers, so a refusal does not load the stored source
    // again over what the user typed.
    ASSERT_EQ(view.editedSources.size(), 1u);
    EXPECT_EQ(view.editedSources[0].location, "https://cloud.example.org/dav");
    EXPECT_EQ(view.editedSources[0].user, "anna");
    EXPECT_EQ(view.editedSources[0].password, "") << "the stored password is never shown";
    EXPECT_EQ(calendar.sourceRows[0].identifier, "source-1");
    EXPECT_EQ(calendar.sourceRows[0].user, "anna.b");
    EXPECT_EQ(credentials.waiting(), 0u) << "an empty password keeps the stored one";

    // Its own address is taken; another source's is refused.
    view.sourceRow = 1;
    // Saves the subscription unchanged. The duplicate check has to skip the row being edited, or
    // no source could be saved under its own address.
    view.typedSources = {{Kind::subscription, "https://example.org/a.ics", "", ""}};
    controller().editCalendarSource();
    EXPECT_TRUE(view.sourceProblems.empty());
    add({Kind::subscription, "https://example.org/b.ics", "", ""});
    // Row 2 is the source just added. Changing its address to that of row 1 is refused, and the
    // row keeps its old address.
    view.sourceRow = 2;
    view.typedSources = {{Kind::subscription, "https://example.org/a.ics", "", ""}};
    controller().editCalendarSource();
    EXPECT_EQ(view.sourceProblems.size(), 1u);
    EXPECT_EQ(calendar.sourceRows[2].location, "https://example.org/b.ics");
    view.sourceRow = 0;
    view.typedSources = {{Kind::caldav, "https://cloud.example.org/dav", "anna.b", "new-pw"}};
    controller().editCalendarSource();
    credentials.answer();
    // The user name has changed since the first password was kept, but the identifier has not, so
    // the new password replaces the old one under the same key.
    EXPECT_EQ(credentials.secrets["caldav:source-1"], "new-pw");
    EXPECT_EQ(calendar.reloaded.back(), "source-1");
}

// The box starts off although desktop calendars are available. A change has to reach both the
// import, which acts on it, and the view, which shows it.
TEST_F(CalendarTabTest, TheGnomeCalendarsBoxIsTheUsersChoice) {
    controller();
    EXPECT_TRUE(view.desktopAvailable);
    EXPECT_FALSE(view.desktopOn) << "off until the user turns it on";
    controller().desktopCalendarsChanged(true);
    EXPECT_TRUE(calendar.desktopOn);
    EXPECT_TRUE(view.desktopOn);
    controller().desktopCalendarsChanged(false);
    EXPECT_FALSE(calendar.desktopOn);
}

} // namespace
