/*
 * Drives the reminder core through the calls a script can make: adding, listing and removing
 * reminders, and hearing them fire. The clock is moved by hand, and alerts, sync and editor
 * windows are fakes. A change reaches the queue at once, while saving it to the preferences and
 * telling the sync wait for a batch. Tests therefore read the queue straight after a call, but
 * advance the scheduler or force the save before they look at the preferences or the sync count.
 * Refusals come back as values, which the fixture's helpers turn into a test failure or into text
 * to compare.
 */
#include "app/ScriptingController.h"

#include "AppHarness.h"
#include "FakeAlerts.h"
#include "FakeEditorWindows.h"
#include "app/AppController.h"
#include "app/ReminderEditing.h"
#include "dates/CalendarDate.h"
#include "sync/SyncNotices.h"

#include <gtest/gtest.h>

namespace {

using app::ScriptError;

const dates::Locality kBerlin{"Europe/Berlin", "en_US"};

plist::Date at(int year, int month, int day, int hour, int minute) {
    return dates::CalendarDate::dateWithYear(year, month, day, hour, minute, 0, kBerlin.timeZoneId).date();
}

// Counts the notices instead of setting a flag, so that a test can tell one batched notice from
// several.
struct CountingSync : cloudsync::SyncNotices {
    void setDataModificationDate() override { ++modified; }
    void askUseiCloudIfFirstLaunchWithiCloudOn() override {}
    int modified = 0;
};

// The whole core, started at 2026-12-20 10:00 Berlin, with scripts as its only users.
class ScriptingControllerTest : public ::testing::Test, protected testing_support::AppHarness {
protected:
    // The harness base is built first, so its clock, scheduler and preferences exist for the
    // members. The members are then built in the order they are declared below, whatever the order
    // of this list, and each may use only those above it: app takes the address of editing, and
    // scripting takes both.
    ScriptingControllerTest()
        : AppHarness(at(2026, 12, 20, 10, 0), kBerlin),
          editing({clock, scheduler, log, dialogs, prefs, windows, kBerlin}),
          app(appServices({.alerts = &alerts, .sync = &sync, .editor = &editing})),
          scripting({app, editing, clock, prefs, log, kBerlin}) {
        app.init();
        // app and editing need each other. app gets a pointer to editing when it is built, so
        // editing can be given app only afterwards.
        editing.bind(app);
    }

    // Returns the new reminder's uuid. A refusal is recorded as a test failure and gives an empty
    // string, so the variant is never read as the wrong type.
    std::string add(const std::string& text, app::ScriptedDue due, plist::Dictionary options = {}) {
        auto result = scripting.addReminder(text, due, options);
        if (const auto* error = std::get_if<ScriptError>(&result)) {
            ADD_FAILURE() << error->message;
            return {};
        }
        return std::get<std::string>(result);
    }
    std::string refusal(const std::string& text, app::ScriptedDue due, plist::Dictionary options = {}) {
        auto result = scripting.addReminder(text, due, options);
        const auto* error = std::get_if<ScriptError>(&result);
        if (!error) {
            ADD_FAILURE() << "accepted";
            return {};
        }
        EXPECT_EQ(error->kind, ScriptError::Kind::invalidArgs);
        return error->message;
    }
    const store::ReminderQueue& queue() { return app.queue(); }

    testing_support::FakeAlerts alerts;
    CountingSync sync;
    testing_support::FakeEditorWindows windows;
    app::ReminderEditingController editing;
    app::AppController app;
    app::ScriptingController scripting;
};

TEST_F(ScriptingControllerTest, AddGoesTheEditorsWayAndIsListed) {
    prefs.set("sendSMS", true); // the editor's starting value when the script says nothing
    const std::string uuid =
        add("Tea", std::string("2026-12-24T18:00"), {{"repeat", "daily"}, {"email", true}});
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_TRUE(queue().inStep());
    const store::ReminderEntry e = queue().entry(0);
    EXPECT_EQ(e.uuid, plist::Value(uuid));
    EXPECT_EQ(e.description, plist::Value("Tea"));
    EXPECT_EQ(e.dueDate, plist::Value(at(2026, 12, 24, 18, 0)));
    // The interval holds months, days, hours and minutes in that order, so daily is a one in
    // second place.
    EXPECT_EQ(e.interval, plist::Value(plist::Array{0, 1, 0, 0}));
    EXPECT_EQ(e.sendEmail, plist::Value(true));
    EXPECT_EQ(e.sendSMS, plist::Value(true));
    EXPECT_EQ(e.task, store::blankTask());
    EXPECT_EQ(e.dateTimeCreated, plist::Value(at(2026, 12, 20, 10, 0)));
    ASSERT_EQ(queue().recentReminders.size(), 1u);
    EXPECT_EQ(queue().recentReminders[0].asDictionary().at("full_description"), plist::Value("Tea"));
    // Saved and told with the next batch, a tenth of a second on.
    EXPECT_EQ(sync.modified, 0);
    scheduler.advance(0.1);
    EXPECT_EQ(sync.modified, 1);
    EXPECT_EQ(prefs.arrayValue("reminderUUID"), plist::Array{plist::Value(uuid)});

    const auto list = scripting.listReminders();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].uuid, uuid);
    EXPECT_EQ(list[0].text, "Tea");
    EXPECT_EQ(list[0].due, "2026-12-24T18:00:00+01:00");
    // 18:00 at +01:00 is 17:00 UTC, which is 1798131600 seconds after the Unix epoch, so both due
    // fields name the same moment.
    EXPECT_DOUBLE_EQ(list[0].dueSeconds, 1798131600);
    EXPECT_EQ(list[0].repeat, "1d");
    EXPECT_FALSE(list[0].fired);
}

TEST_F(ScriptingControllerTest, DueDatesInEveryFormTheInterfaceTakes) {
    // All three dues name one moment: the number and the Z text are 17:00 UTC, and the text
    // without an offset is read as 18:00 Berlin time.
    add("epoch", 1798131600.0);
    add("offset", std::string("2026-12-24T17:00:00Z"));
    add("task", std::string("2026-12-24 18:00"),
        {{"task", plist::Dictionary{{"type", "url"}, {"path", "https://example.org"}}}});
    ASSERT_EQ(queue().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(queue().reminderQueue[i], plist::Value(at(2026, 12, 24, 18, 0))) << i;
    // The script names the task type, the queue stores its number: "url" becomes 0, and the path
    // is kept as given.
    EXPECT_EQ(queue().reminderTasks[2],
              plist::Value(plist::Dictionary{{"type", 0}, {"path", "https://example.org"}}));
}

TEST_F(ScriptingControllerTest, BadArgumentsAreRefusedWithTheirReasonAndAddNothing) {
    struct Case {
        const char* what;
        std::string text;
        app::ScriptedDue due;
        plist::Dictionary options;
        const char* says;
    };
    // Twenty-three hours after the fixture's start, so a row that uses it can be refused only for
    // its other arguments.
    const std::string tomorrow = "2026-12-21T09:00";
    const Case cases[] = {
        {"empty text", "  ", tomorrow, {}, "text is empty"},
        {"bad date", "x", std::string("next week"), {}, "not an ISO 8601"},
        {"impossible date", "x", std::string("2026-02-30T09:00"), {}, "not an ISO 8601"},
        {"past", "x", std::string("2026-12-19T09:00"), {}, "in the past"},
        {"negative epoch", "x", -5.0, {}, "seconds since the Unix epoch"},
        {"epoch too far", "x", 1e300, {}, "seconds since the Unix epoch"},
        {"unknown option", "x", tomorrow, {{"colour", "red"}}, "unknown option \"colour\""},
        {"repeat of the wrong kind", "x", tomorrow, {{"repeat", 5}}, "\"repeat\""},
        {"unknown repeat", "x", tomorrow, {{"repeat", "fortnightly-ish"}}, "\"repeat\""},
        {"email not boolean", "x", tomorrow, {{"email", "yes"}}, "\"email\" must be a boolean"},
        {"task not a dictionary", "x", tomorrow, {{"task", "url"}}, "must be a dictionary"},
        {"unknown task type",
         "x",
         tomorrow,
         {{"task", plist::Dictionary{{"type", "shell"}, {"path", "/x"}}}},
         "unknown task type \"shell\""},
        {"task without path", "x", tomorrow, {{"task", plist::Dictionary{{"type", "file"}}}}, "\"path\""},
        {"task with a stray key",
         "x",
         tomorrow,
         {{"task", plist::Dictionary{{"type", "file"}, {"path", "/x"}, {"args", "-rf"}}}},
         "unknown key"},
    };
    for (const Case& c : cases)
        EXPECT_NE(refusal(c.text, c.due, c.options).find(c.says), std::string::npos) << c.what;
    EXPECT_EQ(queue().size(), 0u);
    EXPECT_TRUE(queue().recentReminders.empty());
    EXPECT_EQ(sync.modified, 0);
}

// Quitting does not wait for the batch: what is pending is saved and told at once, and only once.
TEST_F(ScriptingControllerTest, PendingChangesAreSavedWhenQuittingAsks) {
    const std::string uuid = add("Tea", std::string("2026-12-24T18:00"));
    // The answer tells whether a change is waiting: true while the add is still in its batch,
    // false once savePending has written it.
    EXPECT_TRUE(app.savePendingSoon());
    app.savePending();
    EXPECT_FALSE(app.savePendingSoon());
    EXPECT_EQ(sync.modified, 1);
    EXPECT_EQ(prefs.arrayValue("reminderUUID"), plist::Array{plist::Value(uuid)});
    // Runs past the moment the batch was due. The forced save must have used it up, or the count
    // would reach two.
    scheduler.advance(1);
    EXPECT_EQ(sync.modified, 1);
}

TEST_F(ScriptingControllerTest, RemoveTakesTheEntryByIdentityAndRefusesAnUnknownOne) {
    // The later reminder is added first, so sorting has to swap the two, and a position remembered
    // from the adds would then remove the wrong one.
    const std::string keep = add("keep", std::string("2026-12-22T09:00"));
    const std::string drop = add("drop", std::string("2026-12-21T09:00"));
    app.updateMenu(); // the tick sorts: "drop" moves to the front
    EXPECT_FALSE(scripting.removeReminder(drop));
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue().reminderUUID[0], plist::Value(keep));
    scheduler.advance(0.1);
    EXPECT_EQ(sync.modified, 1) << "two adds and a remove within 0.1 s: one notice";
    EXPECT_EQ(prefs.arrayValue("reminderUUID"), plist::Array{plist::Value(keep)});

    for (const std::string& unknown : {drop, std::string(), std::string("not-a-uuid")}) {
        const auto error = scripting.removeReminder(unknown);
        ASSERT_TRUE(error) << unknown;
        EXPECT_EQ(error->kind, ScriptError::Kind::notFound);
    }
    EXPECT_EQ(queue().size(), 1u);
}

TEST_F(ScriptingControllerTest, FiringIsToldWithIdentityAndTextAndListedAsFired) {
    std::vector<std::pair<std::string, std::string>> fired;
    scripting.setFiredHandler([&](const std::string& u, const std::string& t) { fired.emplace_back(u, t); });
    // Due 120 seconds after the start, given as epoch seconds: after 119 nothing may have fired,
    // and the next second must fire it.
    const std::string uuid = add("Tea", dates::timeIntervalSince1970(at(2026, 12, 20, 10, 2)));
    scheduler.advance(119);
    EXPECT_TRUE(fired.empty());
    scheduler.advance(1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], std::make_pair(uuid, std::string("Tea")));
    EXPECT_EQ(alerts.opened.size(), 1u);
    EXPECT_TRUE(scripting.listReminders().at(0).fired);
}

} // namespace
