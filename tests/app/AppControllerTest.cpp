#include "app/AppController.h"

#include "AppHarness.h"
#include "FakeAlerts.h"
#include "FakeMail.h"
#include "RecordingStatusMenu.h"
#include "TemporaryFolder.h"
#include "app/AppFeatures.h"
#include "dates/CalendarDate.h"
#include "dates/SystemZones.h"
#include "sync/SyncNotices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// A fixed zone keeps the expected times independent of the machine that runs the tests.
const dates::Locality kBerlin{"Europe/Berlin", "en_US"};

plist::Date at(int year, int month, int day, int hour, int minute, int second = 0) {
    return dates::CalendarDate::dateWithYear(year, month, day, hour, minute, second, kBerlin.timeZoneId)
        .date();
}

struct CountingSync : cloudsync::SyncNotices {
    void setDataModificationDate() override { ++modified; }
    void askUseiCloudIfFirstLaunchWithiCloudOn() override { ++asked; }
    int modified = 0;
    int asked = 0;
};

struct CountingPrefsWindow : app::PreferencesWindow {
    void create() override { ++created; }
    void showTheWindow() override { ++shown; }
    int created = 0;
    void importCalendarEvents() override { ++imports; }
    int shown = 0;
    int imports = 0;
};

class AppTest : public ::testing::Test, protected testing_support::AppHarness {
protected:
    AppTest() : AppHarness(at(2024, 1, 1, 8, 0), kBerlin) {}

    app::AppController& start(bool atLogin = false) {
        app::AppServices services = appServices(
            {.alerts = &alerts, .mail = &mail, .sync = &sync, .menu = &menu, .prefsWindow = &prefsWindow});
        services.startedAtLogin = atLogin;
        app.emplace(services);
        app->init();
        return *app;
    }
    // A stored queue of non-repeating entries, as an older version may have left it (no identities).
    void storeEntries(std::initializer_list<std::pair<const char*, plist::Date>> entries) {
        plist::Array due, text;
        for (auto& [t, d] : entries) {
            due.emplace_back(d);
            text.emplace_back(t);
        }
        prefs.set("reminderQueue", due);
        prefs.set("reminderDescriptions", text);
    }
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        for (const auto& a : alerts.opened)
            texts.push_back(a.text);
        return texts;
    }

    testing_support::FakeAlerts alerts;
    testing_support::FakeMail mail;
    testing_support::RecordingStatusMenu menu;
    CountingSync sync;
    CountingPrefsWindow prefsWindow;
    std::optional<app::AppController> app;
};

TEST_F(AppTest, FirstLaunchWithAnEmptyStore) {
    start();
    EXPECT_EQ(prefs.stored.at("dataVersion"), plist::Value("0.1.0"));
    EXPECT_EQ(prefs.value("sortType"), plist::Value(1));
    EXPECT_TRUE(app->queue().empty());
    EXPECT_EQ(menu.steps,
              (std::vector<std::string>{"item 1", "title", "start", "entries", "hotkeys off", "attach"}));
    EXPECT_EQ(prefsWindow.created, 1);
    EXPECT_EQ(prefsWindow.shown, 0);
    scheduler.advance(0.01);
    EXPECT_EQ(prefsWindow.shown, 1);
    EXPECT_EQ(sync.asked, 0);
    scheduler.advance(0.99);
    EXPECT_EQ(sync.asked, 1);
    EXPECT_EQ(sync.modified, 0);
}

TEST_F(AppTest, OlderDataGetsIdentitiesAndAMovedPassword) {
    storeEntries({{"one", at(2024, 2, 1, 9, 0)}, {"two", at(2024, 2, 2, 9, 0)}});
    // Three texts for two due dates: the number of due dates decides, so the surplus text is
    // dropped and the queue has two entries.
    prefs.set("reminderDescriptions", plist::Array{"one", "two", "three"});
    prefs.set("passwordAD", "s3cret");
    start();
    ASSERT_EQ(app->queue().size(), 2u);
    EXPECT_TRUE(app->queue().inStep());
    const auto ids = prefs.stored.at("reminderUUID").asArray();
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].asString().size(), 36u);
    EXPECT_NE(ids[0], ids[1]);
    // The credential store answers later, on request; after its answer the value is stored there
    // and the old key is gone from the preferences.
    credentials.answer();
    EXPECT_EQ(credentials.stored, "s3cret");
    EXPECT_FALSE(prefs.stored.contains("passwordAD"));
}

TEST_F(AppTest, AnIdleTickWritesNothing) {
    storeEntries({{"later", at(2024, 6, 1, 9, 0)}});
    menu.watched = true; // a tick every second
    start();
    scheduler.advance(1);
    const int writes = prefs.writes;
    scheduler.advance(30);
    EXPECT_EQ(prefs.writes, writes);
    EXPECT_GE(menu.attached, 31);
}

TEST_F(AppTest, FiresAtTheRightSecondOnceAndSavesEachChange) {
    storeEntries({{"a", at(2024, 1, 1, 8, 0, 10)}, {"b", at(2024, 1, 1, 8, 0, 10)}});
    start();
    const int writes = prefs.writes;
    // The launch is at 8:00:00, so this stops at 8:00:09, one second before the entries are due.
    scheduler.advance(9);
    EXPECT_TRUE(alerts.opened.empty());
    scheduler.advance(1); // 8:00:10: equal counts as due
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"a", "b"}));
    // The sync side hears of the change once per check, not once per entry, while the preferences
    // are written for each entry.
    EXPECT_EQ(sync.modified, 1);
    EXPECT_EQ(prefs.writes, writes + 2); // one write per fired entry
    scheduler.advance(60);
    EXPECT_EQ(alerts.opened.size(), 2u);
    EXPECT_EQ(sync.modified, 1);
    EXPECT_EQ(prefs.stored.at("reminderRecent"), plist::Value(plist::Array{1, 1}));
}

TEST_F(AppTest, OffsetsFireAheadOfTheDueDate) {
    storeEntries({{"quarter", at(2024, 1, 1, 9, 0)}, {"day", at(2024, 1, 2, 9, 0)}});
    // The first number counts days and the last one minutes: 9:00 less 15 minutes is 8:45 today,
    // and 9:00 tomorrow less one day is 9:00 today.
    prefs.set("reminderOffsets", plist::Array{plist::Array{0, 0, 15}, plist::Array{1, 0, 0}});
    start();
    // Goes to 8:44:59, so the single second that follows is the one that makes "quarter" due.
    scheduler.advance(at(2024, 1, 1, 8, 44, 59).secondsSince2001 - clock.now().secondsSince2001);
    EXPECT_TRUE(alerts.opened.empty());
    scheduler.advance(1);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"quarter"});
    scheduler.advance(at(2024, 1, 1, 9, 0).secondsSince2001 - clock.now().secondsSince2001);
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"quarter", "day"}));
}

// Whether the countdowns are watched (a tick every second) or not (the clock sleeps until something is
// due), what came due during sleep fires at the first tick after the 20 s.
TEST_F(AppTest, DueDuringSleepFiresTwentySecondsAfterWake) {
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "closed");
        app.reset();
        alerts.opened.clear();
        clock.set(at(2024, 1, 1, 8, 0));
        storeEntries({{"slept", at(2024, 1, 1, 9, 0)}});
        prefs.remove("reminderRecent");
        prefs.remove("reminderUUID");
        menu.watched = watched;
        start();
        power.sleep();
        EXPECT_FALSE(app->clockRunning());
        const int attached = menu.attached;
        clock.set(at(2024, 1, 1, 10, 0)); // no tick runs while asleep
        scheduler.advance(0);
        EXPECT_EQ(menu.attached, attached);
        power.wake();
        EXPECT_TRUE(app->waiting());
        scheduler.advance(19);
        EXPECT_TRUE(alerts.opened.empty());
        if (watched) {
            EXPECT_EQ(menu.attached, attached + 19); // the menu keeps its countdowns going
        }
        scheduler.advance(1);
        EXPECT_TRUE(log.contains("Set Wait to NO"));
        EXPECT_FALSE(app->waiting());
        scheduler.advance(1);
        EXPECT_EQ(alerts.opened.size(), 1u);
        EXPECT_EQ(clock.now(), at(2024, 1, 1, 10, 0, 21));
    }
}

// With the menu closed the clock sleeps: it wakes for a firing time to the second, and otherwise once a
// minute while a countdown in the tool tip moves; an empty or spent queue sleeps until told.
TEST_F(AppTest, AClosedMenuSleepsUntilSomethingIsDue) {
    const auto ticks = [&] { return std::count(menu.steps.begin(), menu.steps.end(), "title"); };
    start();
    menu.steps.clear();
    scheduler.advance(3600);
    EXPECT_EQ(ticks(), 0) << "an empty queue has nothing to wait for";

    storeEntries({{"coffee", at(2024, 1, 1, 9, 30, 7)}});
    app.reset();
    clock.set(at(2024, 1, 1, 8, 0, 30));
    start();
    EXPECT_EQ(app->clockArmedFor(), at(2024, 1, 1, 8, 1));
    menu.steps.clear();
    scheduler.advance(at(2024, 1, 1, 9, 30, 6).secondsSince2001 - clock.now().secondsSince2001);
    EXPECT_EQ(ticks(), 90); // 8:01 … 9:30, once a minute for the tool tip
    EXPECT_EQ(app->clockArmedFor(), at(2024, 1, 1, 9, 30, 7));
    EXPECT_TRUE(alerts.opened.empty());
    scheduler.advance(1);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"coffee"});
    scheduler.advance(1); // the count beside the icon follows a second later
    menu.steps.clear();
    scheduler.advance(86400);
    EXPECT_EQ(ticks(), 0) << "a fired reminder waits for an edit";
    EXPECT_EQ(alerts.opened.size(), 1u);
}

// The clock is set while the timer waits for a firing hours ahead: forward, what became due fires at
// once; backward, nothing fires early and the reminder still fires at its time.
TEST_F(AppTest, AClockSetWhileTheTimerSleepsIsHeard) {
    storeEntries({{"far", at(2024, 1, 1, 20, 0)}, {"farther", at(2024, 1, 2, 20, 0)}});
    prefs.set("reminderIntervals", plist::Array{store::blankInterval(), plist::Array{0, 1, 0, 0}});
    start();
    scheduler.advance(30);
    scheduler.setWallClock(at(2024, 1, 1, 21, 0, 30));
    EXPECT_TRUE(alerts.opened.empty());
    scheduler.advance(0);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"far"});
    scheduler.setWallClock(at(2024, 1, 1, 6, 0));
    scheduler.advance(at(2024, 1, 2, 19, 59, 59).secondsSince2001 - clock.now().secondsSince2001);
    EXPECT_EQ(alerts.opened.size(), 1u);
    scheduler.advance(1);
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"far", "farther"}));
}

// A reminder added (an editor, a script, a merge: every change is saved) while the timer is armed a
// year ahead fires at its own second.
TEST_F(AppTest, AReminderAddedWhileTheTimerIsArmedFarAheadFiresOnTime) {
    storeEntries({{"next year", at(2025, 1, 1, 8, 0)}});
    start();
    scheduler.advance(3600 * 24 * 3);
    store::ReminderEntry soon = store::newReminderEntry(clock.now());
    soon.description = "soon";
    soon.dueDate = plist::Date{clock.now().secondsSince2001 + 45};
    app->queue().append(soon);
    app->saveDefaults();
    scheduler.advance(44);
    EXPECT_TRUE(alerts.opened.empty());
    scheduler.advance(1);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"soon"});
}

// A reminder kept back by its time window fires just after the window opens, without a tick every
// second while it waits.
TEST_F(AppTest, AReminderHeldBackByItsWindowFiresWhenItOpens) {
    storeEntries({{"office hours", at(2024, 1, 1, 7, 0)}});
    plist::Dictionary extra{{"days", plist::Array{true, true, true, true, true, true, true}},
                            {"times", plist::Array{9, 0, 17, 0}}};
    prefs.set("reminderExtras", plist::Array{extra});
    start();
    const auto ticks = [&] { return std::count(menu.steps.begin(), menu.steps.end(), "title"); };
    menu.steps.clear();
    scheduler.advance(at(2024, 1, 1, 9, 0).secondsSince2001 - clock.now().secondsSince2001);
    EXPECT_TRUE(alerts.opened.empty());
    EXPECT_LE(ticks(), 61);
    scheduler.advance(1.5);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"office hours"});
}

// With "wakeForReminders" on and a wake-up clock to use, the clock is armed for the next firing time,
// follows the queue, and is still armed when the machine goes to sleep from an open menu.
TEST_F(AppTest, TheWakeUpClockFollowsTheNextFiringTime) {
    storeEntries({{"tea", at(2024, 1, 1, 9, 0)}, {"lunch", at(2024, 1, 1, 12, 0)}});
    prefs.set("reminderOffsets", plist::Array{plist::Array{0, 0, 15}, plist::Array{0, 0, 0}});
    start();
    EXPECT_EQ(power.wakeAlarmsSet, 0) << "off by default";

    prefs.set("wakeForReminders", true);
    app->refresh();
    scheduler.advance(0);
    EXPECT_EQ(power.wakeAlarmsSet, 0) << "no wake-up clock here";
    power.unavailable.reset();
    app->refresh();
    scheduler.advance(0);
    EXPECT_EQ(power.wakeAlarm, at(2024, 1, 1, 8, 45));
    scheduler.advance(60 * 60);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"tea"});
    EXPECT_EQ(power.wakeAlarm, at(2024, 1, 1, 12, 0));
    const int set = power.wakeAlarmsSet;
    scheduler.advance(600);
    EXPECT_EQ(power.wakeAlarmsSet, set) << "armed again only when the instant changes";

    menu.watched = true; // the lid shuts with the menu open, after an earlier reminder came
    scheduler.advance(1);
    store::ReminderEntry early = store::newReminderEntry(clock.now());
    early.description = "early";
    early.dueDate = at(2024, 1, 1, 10, 30);
    app->queue().append(early);
    app->saveDefaults();
    power.sleep();
    EXPECT_EQ(power.wakeAlarm, at(2024, 1, 1, 10, 30));

    prefs.set("wakeForReminders", false);
    power.wake();
    menu.watched = false;
    scheduler.advance(21);
    EXPECT_EQ(power.wakeAlarm, std::nullopt);
}

// A setting the tick applies (the global hot keys) takes effect at once when the preferences are saved.
TEST_F(AppTest, ASavedSettingBringsATick) {
    start();
    prefs.set("useGlobalHotKeys", true);
    app->refresh();
    scheduler.advance(0);
    EXPECT_EQ(menu.steps.back(), "attach");
    EXPECT_NE(std::find(menu.steps.begin(), menu.steps.end(), "hotkeys on"), menu.steps.end());
}

TEST_F(AppTest, ClockJumpsFireWhatBecameDueOnceAndNothingTwice) {
    storeEntries({{"once", at(2024, 1, 1, 11, 0)}, {"daily", at(2024, 1, 1, 12, 0)}});
    // The second number counts days, so the second entry repeats daily and the first, all zeros,
    // does not repeat.
    prefs.set("reminderIntervals", plist::Array{plist::Array{0, 0, 0, 0}, plist::Array{0, 1, 0, 0}});
    start();
    // A jump of the wall clock moves no timer: the clock's next tick simply sees the new time.
    clock.set(at(2024, 1, 4, 13, 30)); // three days forward
    app->updateMenu();
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"once", "daily"}));
    // The alert announces the date that was missed, not the time of the late check.
    EXPECT_EQ(alerts.opened[1].announcedDate, at(2024, 1, 1, 12, 0));
    app->updateMenu();
    EXPECT_EQ(alerts.opened.size(), 2u);
    const auto& q = app->queue();
    // Found by its text, so the test does not depend on where the queue places a rescheduled
    // entry.
    const auto daily = q.reminderDescriptions.values()[0] == plist::Value("daily") ? 0u : 1u;
    // From January 1 to 4 four daily dates have passed, yet one alert opens and the next due date
    // is the first one after now, January 5 at 12:00.
    EXPECT_EQ(q.reminderQueue.values()[daily].asDate(), at(2024, 1, 5, 12, 0));
    clock.set(at(2024, 1, 2, 8, 0)); // and back again
    // With the clock back on January 2 the daily entry is still due on January 5 and the single
    // one has already fired, so repeated ticks open nothing.
    for (int i = 0; i < 5; ++i)
        app->updateMenu();
    EXPECT_EQ(alerts.opened.size(), 2u);
}

TEST_F(AppTest, ADamagedStoredElementIsRepairedAtStartAndItsReminderKept) {
    storeEntries(
        {{"fine", at(2024, 1, 1, 7, 0)}, {"damaged", at(2024, 1, 1, 7, 1)}, {"after", at(2024, 1, 1, 7, 2)}});
    prefs.set("reminderOffsets",
              plist::Array{plist::Array{0, 0, 0}, plist::Array{0, 0}, plist::Array{0, 0, 0}});
    start();
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"fine", "damaged", "after"}));
    EXPECT_TRUE(log.contains("syncArrays - reminderOffsets[1] is an array of 2 elements, not an array of "
                             "three numbers; replaced by the blank value"));
    EXPECT_EQ(prefs.stored.at("reminderOffsets").asArray()[1], plist::Value(plist::Array{0, 0, 0}));
    EXPECT_EQ(sync.modified, 1);
}

// Damage that reaches the running queue (nothing on the way repairs it) is stepped over: the entries
// after it fire, and the fault is logged once, not at every tick, until the entry is repaired.
TEST_F(AppTest, TheDueCheckStepsOverADamagedEntryAndLogsItOnce) {
    storeEntries({{"damaged", at(2024, 1, 1, 8, 0, 2)},
                  {"good", at(2024, 1, 1, 8, 0, 5)},
                  {"no text", at(2024, 1, 1, 8, 0, 6)},
                  {"backwards", at(2024, 1, 1, 8, 0, 7)}});
    prefs.set("reminderIntervals", plist::Array{store::blankInterval(), store::blankInterval(),
                                                store::blankInterval(), plist::Array{0, 0, 0, -5}});
    start();
    auto& q = app->queue();
    const std::string uuid = q.reminderUUID.values()[0].asString();
    q.reminderOffsets[0] = plist::Array{0, 0};
    q.reminderDescriptions[2] = 42;
    const auto logged = [&](const std::string& fragment) {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    };

    scheduler.advance(30);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"good"});
    EXPECT_EQ(logged("reminderOffsets"), 1);
    EXPECT_TRUE(
        log.contains("dueCheck - skipping entry 0 (" + uuid +
                     "): reminderOffsets[0] is an array of 2 elements, not an array of three numbers"));
    EXPECT_EQ(logged("reminderDescriptions[2] is an integer, not a string"), 1);
    EXPECT_EQ(logged("negative part"), 1) << "the firing's own fault, too, is written once";
    EXPECT_EQ(sync.modified, 1);

    q.reminderOffsets[0] = plist::Array{0, 0, 0}; // repaired: it fires at the next tick
    scheduler.advance(1);
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"good", "damaged"}));
    q.reminderOffsets[0] = ""; // damaged anew: logged anew, once
    scheduler.advance(10);
    EXPECT_EQ(logged("reminderOffsets"), 2);
    EXPECT_EQ(logged("reminderDescriptions"), 1);
}

// The user moves (the desktop relinks /etc/localtime) or tzdata brings new rules: the running program
// sees it at the daily refresh and at wake, and a zone it cannot read is logged there once.
TEST_F(AppTest, ZoneRulesAreReadAgainDailyAndAtWake) {
    testing_support::TemporaryFolder folder;
    const auto zoneFile = [&](const std::string& name) { return folder / ("zoneinfo/" + name); };
    for (const char* zone : {"Europe/Berlin", "America/New_York", "Asia/Tokyo"}) {
        std::filesystem::create_directories(zoneFile(zone).parent_path());
        std::filesystem::copy_file(std::filesystem::path("/usr/share/zoneinfo") / zone, zoneFile(zone));
    }
    const auto linkLocaltime = [&](const std::filesystem::path& target) {
        std::filesystem::remove(folder / "localtime");
        std::filesystem::create_symlink(target, folder / "localtime");
    };
    linkLocaltime(zoneFile("Europe/Berlin"));
    dates::detail::setZoneSourcesForTesting(dates::detail::ZoneSources{
        (folder / "zoneinfo").string(), (folder / "localtime").string(), (folder / "timezone").string()});
    const char* tz = std::getenv("TZ");
    const std::optional<std::string> savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
    unsetenv("TZ");

    start();
    EXPECT_EQ(dates::userTimeZoneId(), "Europe/Berlin");
    linkLocaltime(zoneFile("America/New_York"));
    scheduler.advance(3600);
    EXPECT_EQ(dates::userTimeZoneId(), "Europe/Berlin");
    scheduler.advance(86400 - 3600);
    EXPECT_EQ(dates::userTimeZoneId(), "America/New_York");

    linkLocaltime(zoneFile("Asia/Tokyo"));
    power.sleep();
    power.wake();
    EXPECT_EQ(dates::userTimeZoneId(), "Asia/Tokyo");

    std::ofstream(zoneFile("Asia/Tokyo"), std::ios::trunc) << "not a zone";
    scheduler.advance(86400);
    EXPECT_EQ(dates::userTimeZoneId(), "Asia/Tokyo"); // ICU's copy stands in
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.find("Asia/Tokyo") != std::string::npos; }),
              1);

    app.reset();
    dates::detail::setZoneSourcesForTesting(std::nullopt);
    if (savedTz) {
        setenv("TZ", savedTz->c_str(), 1);
    }
}

TEST_F(AppTest, QuitQuestions) {
    start();
    struct Case {
        // Open alerts take precedence over outgoing mail: with 1 alert and 3 mails the question
        // speaks of the alert alone. A count of one has its own wording.
        std::int64_t alerts, mails;
        const char* message; // nullptr: no question
    } cases[] = {{2, 0, "You have 2 alert windows open."},
                 {1, 3, "You have one alert window open."},
                 {0, 1, "You have one outgoing mail message."},
                 {0, 4, "You have 4 outgoing mail messages."},
                 {0, 0, nullptr}};
    for (const auto& c : cases) {
        alerts.openCount = c.alerts;
        mail.outgoing = c.mails;
        // Questions of the previous case are dropped, since each case expects exactly one.
        dialogs.asked.clear();
        if (!c.message) {
            EXPECT_EQ(app->applicationShouldTerminate(), app::AppController::TerminateReply::terminateNow);
            EXPECT_TRUE(dialogs.asked.empty());
            continue;
        }
        // Both answers are tried in each case. "No" cancels and leaves the alerts showing; "Yes"
        // quits and hides them.
        dialogs.answerNext(services::Button::Default); // "No"
        EXPECT_EQ(app->applicationShouldTerminate(), app::AppController::TerminateReply::terminateCancel);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].title, "Are you sure you want to quit Dorvane?");
        EXPECT_EQ(dialogs.asked[0].message, c.message);
        EXPECT_EQ(dialogs.asked[0].defaultButton, "No");
        EXPECT_FALSE(alerts.hidden);
        dialogs.answerNext(services::Button::Alternate); // "Yes"
        EXPECT_EQ(app->applicationShouldTerminate(), app::AppController::TerminateReply::terminateNow);
        EXPECT_TRUE(alerts.hidden);
    }
}

TEST_F(AppTest, MenuActionsStoreTheirKeys) {
    start();
    app->setShowItemIndex();
    app->setShowRichText();
    app->truncateReminders();
    // The outcome differs by key: starting from an empty store, one call leaves showItemIndex true
    // but showRichText and truncateReminders false.
    EXPECT_EQ(prefs.stored.at("showItemIndex"), plist::Value(true));
    EXPECT_EQ(prefs.stored.at("showRichText"), plist::Value(false));
    EXPECT_EQ(prefs.stored.at("truncateReminders"), plist::Value(false));
    app->setShowRuler();
    app->setShowRuler();
    EXPECT_FALSE(prefs.boolValue("showRuler"));
    app->importCalendarEventsPrefs();
    EXPECT_EQ(prefsWindow.imports, 1);
}

TEST_F(AppTest, WhileTheMenuIsOpenTheTickStillFires) {
    storeEntries({{"open", at(2024, 1, 1, 8, 0, 5)}});
    start();
    menu.menuOpen = true;
    const int attached = menu.attached;
    // Passes the due time at 8:00:05 with the menu open: the alert must appear, but the menu must
    // not be rebuilt under the user's pointer.
    scheduler.advance(10);
    EXPECT_EQ(alerts.opened.size(), 1u);
    EXPECT_EQ(menu.attached, attached);
    menu.menuOpen = false;
    scheduler.advance(1);
    // The first tick after closing attaches the menu once; the ten skipped rebuilds are not made
    // up for.
    EXPECT_EQ(menu.attached, attached + 1);
}

// An open menu ticks every second; its due checks skip the walk while nothing can be due, but any change
// of the queue is looked at by the next one, and a reminder still fires at its second.
TEST_F(AppTest, WhileTheMenuIsOpenAChangedQueueIsCheckedAtTheNextTick) {
    storeEntries({{"later", at(2024, 1, 1, 12, 0)}});
    menu.watched = true;
    start();
    scheduler.advance(10.5);
    store::ReminderEntry soon = store::newReminderEntry(clock.now());
    soon.description = "soon";
    soon.dueDate = at(2024, 1, 1, 8, 0, 13);
    app->queue().append(soon); // not saved yet
    scheduler.advance(2);
    EXPECT_TRUE(alerts.opened.empty());
    scheduler.advance(1);
    EXPECT_EQ(alertTexts(), std::vector<std::string>{"soon"});
    EXPECT_EQ(clock.now().secondsSince2001, at(2024, 1, 1, 8, 0, 13).secondsSince2001 + 0.5);
    scheduler.advance(at(2024, 1, 1, 12, 0).secondsSince2001 - clock.now().secondsSince2001 + 1);
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{"soon", "later"}));
}

TEST_F(AppTest, AStartAtLoginOpensThePreferencesOnlyWhenTheUserAskedForIt) {
    struct Case {
        bool atLogin;
        std::optional<bool> hide;
        int shown;
    };
    const Case cases[] = {{false, true, 1}, {true, std::nullopt, 1}, {true, false, 1}, {true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.atLogin) + " " + (c.hide ? std::to_string(*c.hide) : "absent"));
        app.reset();
        prefsWindow.shown = 0;
        prefs.remove("hidePreferencesAtLogin");
        if (c.hide)
            prefs.set("hidePreferencesAtLogin", *c.hide);
        start(c.atLogin);
        scheduler.advance(0.01);
        EXPECT_EQ(prefsWindow.shown, c.shown);
        app->prefs(); // the menu command always opens it
        EXPECT_EQ(prefsWindow.shown, c.shown + 1);
    }
}

TEST_F(AppTest, ChangeClockIconTakesOnlyTheFourIcons) {
    start();
    menu.steps.clear();
    for (std::int64_t value : {3, 0, 5, 1})
        app->changeClockIcon({{"value", value}});
    app->changeClockIcon({{"value", "2"}});
    app->changeClockIcon({});
    EXPECT_EQ(menu.steps, (std::vector<std::string>{"icon 3", "icon 1"}));
}

} // namespace
