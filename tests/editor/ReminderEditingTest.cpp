/*
 * Runs the whole application with scripted editor windows and checks what an editing action leaves
 * in the reminder queue, the preferences, the recent list and the sync counter. A test first
 * queues a script with windows.onEditor and then calls the editing controller, which opens a
 * window and lets the script act as its user. The call comes back after that editor is done, so
 * the assertions below it see the finished result. Tests move time by hand through the clock and
 * the scheduler, and a scheduler step is also what sorts the queue and fires due entries.
 */
#include "app/ReminderEditing.h"

#include "AppHarness.h"
#include "FakeAlerts.h"
#include "FakeEditorWindows.h"
#include "FakeMail.h"
#include "RecordingStatusMenu.h"
#include "app/AppController.h"
#include "dates/CalendarDate.h"
#include "richtext/AttributedStringArchive.h"
#include "sync/SyncNotices.h"

#include <gtest/gtest.h>

namespace {

using editor::ReminderWindowController;
using testing_support::FakeReminderWindow;

// The same locality goes to the harness, the editing controller and at(), so a wall-clock time
// written in a test means the same instant everywhere.
const dates::Locality kBerlin{"Europe/Berlin", "en_US"};

// Turns a Berlin wall-clock time into an absolute date. Leaving out the seconds gives the full
// minute, which is the form stored due dates have.
plist::Date at(int year, int month, int day, int hour, int minute, int second = 0) {
    return dates::CalendarDate::dateWithYear(year, month, day, hour, minute, second, kBerlin.timeZoneId)
        .date();
}

// Counts how often a data change is reported, so a test can tell one save from none or from two.
struct CountingSync : cloudsync::SyncNotices {
    void setDataModificationDate() override { ++modified; }
    void askUseiCloudIfFirstLaunchWithiCloudOn() override {}
    int modified = 0;
};

// The whole application with scripted editor windows, started at 2024-01-01 08:00 Berlin.
class ReminderEditingTest : public ::testing::Test, protected testing_support::AppHarness {
protected:
    ReminderEditingTest()
        : AppHarness(at(2024, 1, 1, 8, 0), kBerlin),
          editing({clock, scheduler, log, dialogs, prefs, windows, kBerlin}),
          app(appServices(
              {.alerts = &alerts, .mail = &mail, .sync = &sync, .menu = &menu, .editor = &editing})) {
        // With this setting false the editor's cancel() closes without asking, so the cancel()
        // script needs no queued dialog answer.
        prefs.set("showUndoChangesAlert", false);
        app.init();
        // The two controllers need each other: app takes the address of editing in its
        // constructor, and editing gets app only here, once both exist.
        editing.bind(app);
    }

    // The user types text, picks a date and presses Create.
    static FakeReminderWindow::Script create(std::string text, plist::Date date) {
        // Text and date are captured by value because the script runs later, when the arguments of
        // create() are gone.
        return [text, date](ReminderWindowController& c, FakeReminderWindow& v) {
            v.type(text);
            v.dateValue = date;
            c.createReminder();
        };
    }
    static FakeReminderWindow::Script cancel() {
        return [](ReminderWindowController& c, FakeReminderWindow&) { c.cancel(); };
    }
    void add(const std::string& text, plist::Date date) {
        // The script has to be queued before newReminder(), since that call opens the window which
        // consumes it.
        windows.onEditor(create(text, date));
        editing.newReminder();
    }
    const store::ReminderQueue& queue() { return app.queue(); }

    // The fakes are declared before editing and app because both constructors are handed
    // references or addresses of them. Members are built in this order and destroyed in reverse,
    // so the fakes also outlive their users.
    testing_support::FakeAlerts alerts;
    testing_support::FakeMail mail;
    testing_support::RecordingStatusMenu menu;
    CountingSync sync;
    testing_support::FakeEditorWindows windows;
    app::ReminderEditingController editing;
    app::AppController app;
};

TEST_F(ReminderEditingTest, NewReminderFillsAllSixteenFieldsSavesAndTellsSync) {
    prefs.set("sendEmail", true);
    // This script waits until the editor script below calls showOptions(); it picks 1 in the day
    // pop-up, which comes back as the interval {0, 1, 0, 0}.
    windows.onOptions([](editor::OptionWindowController& o, testing_support::FakeOptionWindow& v) {
        v.selected[editor::OptionPop::day] = 1;
        o.OK();
    });
    windows.onEditor([](ReminderWindowController& c, FakeReminderWindow& v) {
        c.showOptions();
        v.type("Water the plants");
        v.dateValue = at(2024, 1, 2, 9, 0, 30);
        v.sms = true;
        c.createReminder();
    });
    // Moves now away from the start time, so the created and modified stamps below must come from
    // the moment of the edit and not from application start.
    clock.advance(5);
    editing.newReminder();

    ASSERT_EQ(queue().size(), 1u);
    // inStep() comes before entry(0) because an entry is put together from parallel arrays, which
    // have to agree in length.
    ASSERT_TRUE(queue().inStep());
    const store::ReminderEntry e = queue().entry(0);
    // The picked time was 09:00:30; the stored due date has lost its seconds.
    EXPECT_EQ(e.dueDate, plist::Value(at(2024, 1, 2, 9, 0)));
    EXPECT_EQ(e.dateTimeCreated, plist::Value(clock.now()));
    EXPECT_EQ(e.dateTimeModified, plist::Value(clock.now()));
    EXPECT_EQ(e.dateTimeFired, plist::Value(store::kDistantPast));
    EXPECT_EQ(e.recent, plist::Value(false));
    EXPECT_EQ(e.uuid.asString().size(), 36u);
    EXPECT_EQ(e.description, plist::Value("Water the plants"));
    EXPECT_EQ(richtext::decodeAttributedString(e.rtf.asData()).plainText(), "Water the plants");
    EXPECT_EQ(e.type, plist::Value("regular"));
    EXPECT_EQ(e.interval, plist::Value(plist::Array{0, 1, 0, 0}));
    EXPECT_EQ(e.task, store::blankTask());
    EXPECT_EQ(e.extra, store::blankExtra());
    EXPECT_EQ(e.offset, store::blankOffset());
    EXPECT_EQ(e.importedUID, plist::Value(""));
    // The type is checked along with the value, so a number 1 in place of a boolean would fail
    // here.
    EXPECT_TRUE(e.sendSMS.isBoolean() && e.sendSMS.asBool());
    EXPECT_TRUE(e.sendEmail.isBoolean() && e.sendEmail.asBool());
    EXPECT_EQ(prefs.written.at("reminderDescriptions"), plist::Value(plist::Array{"Water the plants"}));
    EXPECT_EQ(sync.modified, 1);
    ASSERT_EQ(queue().recentReminders.size(), 1u);
    EXPECT_EQ(queue().recentReminders[0].asDictionary().at("full_description"),
              plist::Value("Water the plants"));
}

TEST_F(ReminderEditingTest, CancelledEditorsWriteNothing) {
    add("kept", at(2024, 1, 5, 9, 0));
    // Taken after the first add, so the saves made by that add don't count against the cancelled
    // editors.
    const int writes = prefs.writes;
    const store::ReminderEntry before = queue().entry(0);
    // One cancelling script for each of the four calls below, which each open one editor.
    for (int i = 0; i < 4; ++i)
        windows.onEditor(cancel());
    editing.newReminder();
    editing.newReminderS("from the list");
    editing.showReminder(0);
    editing.remindAgain("again", {});
    EXPECT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue().entry(0).description, before.description);
    EXPECT_EQ(prefs.writes, writes);
    // The single count belongs to the add at the top.
    EXPECT_EQ(sync.modified, 1);
    EXPECT_EQ(queue().recentReminders.size(), 1u);
}

TEST_F(ReminderEditingTest, RecentListKeepsTenAndShortensLongTexts) {
    const std::string long45(45, 'x');
    add(long45, at(2024, 1, 5, 9, 0));
    const auto& first = queue().recentReminders[0].asDictionary();
    // 45 characters become the first 40 plus three dots, 43 in all, while full_description keeps
    // the whole text.
    EXPECT_EQ(first.at("description"), plist::Value(std::string(40, 'x') + "..."));
    EXPECT_EQ(first.at("full_description"), plist::Value(long45));
    EXPECT_EQ(first.at("type"), plist::Value(0));
    // These ten adds follow the long text, so eleven texts compete for ten places. The oldest, the
    // long one, drops out and r1 moves to index 0.
    for (int i = 1; i <= 10; ++i)
        add("r" + std::to_string(i), at(2024, 1, 5, 9, i));
    ASSERT_EQ(queue().recentReminders.size(), 10u);
    EXPECT_EQ(queue().recentReminders[0].asDictionary().at("full_description"), plist::Value("r1"));

    // From a recent text: a new entry with its options, but no further list element.
    windows.onEditor(create("r5", at(2024, 1, 6, 9, 0)));
    // With r1 at index 0, index 4 is r5. The queue grows from 11 to 12 entries while the recent
    // list still ends with r10.
    app.recentReminder(4);
    EXPECT_EQ(queue().size(), 12u);
    EXPECT_EQ(queue().recentReminders.size(), 10u);
    EXPECT_EQ(queue().recentReminders[9].asDictionary().at("full_description"), plist::Value("r10"));
}

TEST_F(ReminderEditingTest, EditingAFiredEntryKeepsItsIdentityAndFiresAgain) {
    // Due within the first minute, so 31 seconds of scheduler time are enough to open the alert
    // and set the recent flag.
    add("meeting", at(2024, 1, 1, 8, 0, 30));
    scheduler.advance(31);
    ASSERT_EQ(alerts.opened.size(), 1u);
    ASSERT_TRUE(queue().reminderRecent[0].asBool());
    const store::ReminderEntry before = queue().entry(0);
    // Separates the time of the edit from the creation time; otherwise an unchanged created stamp
    // and a fresh modified stamp could not be told apart.
    clock.advance(60);
    windows.onEditor([](ReminderWindowController& c, FakeReminderWindow& v) {
        EXPECT_EQ(v.textValue.plainText(), "meeting");
        v.type("meeting moved");
        v.dateValue = at(2024, 1, 1, 9, 0);
        c.createReminder();
    });
    editing.showReminder(0);

    const store::ReminderEntry e = queue().entry(0);
    EXPECT_EQ(e.uuid, before.uuid);
    EXPECT_EQ(e.dateTimeCreated, before.dateTimeCreated);
    EXPECT_EQ(e.dateTimeFired, before.dateTimeFired);
    EXPECT_EQ(e.dateTimeModified, plist::Value(clock.now()));
    // Firing had set this flag; the edit must clear it, or the entry would not count as pending
    // for its new date.
    EXPECT_EQ(e.recent, plist::Value(false));
    EXPECT_EQ(e.description, plist::Value("meeting moved"));
    EXPECT_EQ(queue().recentReminders.back().asDictionary().at("full_description"),
              plist::Value("meeting moved"));
    // One second before the new due time, so the single step reaches 09:00:00 and the second alert
    // shows that the edited entry is live again.
    clock.set(at(2024, 1, 1, 8, 59, 59));
    scheduler.advance(1);
    EXPECT_EQ(alerts.opened.size(), 2u);
}

TEST_F(ReminderEditingTest, TheEditGoesToTheSameEntryAfterTheQueueWasSortedMeanwhile) {
    add("second", at(2024, 1, 3, 9, 0));
    const auto uuid = queue().reminderUUID[0];
    // Captures by reference because the script works on the fixture while showReminder(0) is still
    // running: the nested add() queues and consumes an editor of its own inside the first one.
    windows.onEditor([&](ReminderWindowController& c, FakeReminderWindow& v) {
        // The clock keeps ticking while the editor is up: a newer, earlier entry sorts in front.
        add("first", at(2024, 1, 2, 9, 0));
        scheduler.advance(1);
        ASSERT_EQ(queue().reminderDescriptions[1], plist::Value("second"));
        v.type("second, edited");
        c.createReminder();
    });
    editing.showReminder(0);
    // The entry was opened at index 0 and now sits at 1, so it is found by its UUID, the one key
    // that sorting leaves alone.
    const auto index = queue().indexOfUUID(uuid.asString());
    ASSERT_TRUE(index);
    EXPECT_EQ(*index, 1u);
    EXPECT_EQ(queue().reminderDescriptions[1], plist::Value("second, edited"));
    EXPECT_EQ(queue().reminderDescriptions[0], plist::Value("first"));
}

TEST_F(ReminderEditingTest, AnEntryThatVanishedWhileTheEditorWasOpenIsNotWritten) {
    add("doomed", at(2024, 1, 3, 9, 0));
    add("other", at(2024, 1, 4, 9, 0));
    // Both ways of finishing the editor are tried, Create first and then Delete, and each must
    // notice the missing entry and log its own message.
    for (bool deleting : {false, true}) {
        windows.onEditor([&](ReminderWindowController& c, FakeReminderWindow& v) {
            // Removing "doomed" moves "other" to index 0, the index the editor was opened with. A
            // write or delete that trusted the index would hit "other".
            app.queue().remove(0); // replaced by a sync merge, say
            v.type("changed");
            if (deleting) {
                dialogs.answerNext(services::Button::Default);
                c.deleteReminder();
            } else {
                c.createReminder();
            }
        });
        // Two entries before the call and one after it: the script's own removal is the only
        // change, so Delete must not take a second entry.
        const std::size_t size = queue().size();
        editing.showReminder(0);
        EXPECT_EQ(queue().size(), size - 1);
        EXPECT_TRUE(log.contains(deleting ? "Delete: the reminder is no longer in the queue"
                                          : "Edit: the reminder is no longer in the queue"));
        // Rebuilds the starting state for the second pass. The new entry has the earlier date, so
        // the tick below puts it back at index 0.
        add("doomed", at(2024, 1, 3, 9, 0));
        scheduler.advance(1); // sorted to the front again
    }
    for (const auto& text : queue().reminderDescriptions)
        EXPECT_NE(text, plist::Value("changed"));
}

TEST_F(ReminderEditingTest, DeleteFromTheEditorRemovesWithoutAnotherQuestion) {
    add("a", at(2024, 1, 3, 9, 0));
    add("b", at(2024, 1, 4, 9, 0));
    // Baseline after both adds, so that the delete alone has to account for exactly one more
    // notice.
    const int modified = sync.modified;
    // One answer for the one question that the editor asks.
    dialogs.answerNext(services::Button::Default);
    windows.onEditor([](ReminderWindowController& c, FakeReminderWindow&) { c.deleteReminder(); });
    editing.showReminder(1);
    EXPECT_EQ(dialogs.asked.size(), 1u); // the editor's own question only
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_TRUE(queue().inStep());
    EXPECT_EQ(queue().reminderDescriptions[0], plist::Value("a"));
    EXPECT_EQ(prefs.written.at("reminderDescriptions"), plist::Value(plist::Array{"a"}));
    EXPECT_EQ(sync.modified, modified + 1);
}

TEST_F(ReminderEditingTest, ShowingAnIndexOutsideTheQueueOpensNothing) {
    editing.showReminder(3);
    // A negative index must be turned down as well as one past the end; the queue is empty here,
    // so 3 is outside too.
    editing.showReminder(-1);
    EXPECT_TRUE(windows.layouts.empty());
}

TEST_F(ReminderEditingTest, RemindAgainMakesANewEntryFromTheAlertsTexts) {
    // The rich text says "styled" and the plain text "plain", so the assertions show which one the
    // editor starts from and stores.
    const plist::Data rtf = richtext::encodeAttributedString(richtext::AttributedString::fromUtf8("styled"));
    windows.onEditor([](ReminderWindowController& c, FakeReminderWindow& v) {
        EXPECT_EQ(v.textValue.plainText(), "styled");
        v.dateValue = at(2024, 1, 1, 8, 10);
        c.createReminder();
    });
    editing.remindAgain("plain", rtf);
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_TRUE(queue().inStep());
    EXPECT_EQ(queue().reminderDescriptions[0], plist::Value("styled"));
    EXPECT_EQ(queue().reminderQueue[0], plist::Value(at(2024, 1, 1, 8, 10)));
    // Unlike newReminder(), this route leaves the recent list alone.
    EXPECT_TRUE(queue().recentReminders.empty());
    EXPECT_EQ(sync.modified, 1);
}

TEST_F(ReminderEditingTest, SnoozeQueuesTheAlertsReminderWithoutAnEditor) {
    // A snoozed entry takes its task from these settings, as the task assertion below shows; the
    // notice itself carries none.
    prefs.set("useDefaultTask", true);
    prefs.set("defaultTask", 1);
    prefs.set("defaultTaskPath", std::string("https://example.org"));
    const plist::Data rtf = richtext::encodeAttributedString(richtext::AttributedString::fromUtf8("Tea"));
    // The two booleans are the SMS and the e-mail flag, in that order. They differ so that
    // swapping them would fail below.
    alerts::SnoozeNotice notice{"regular", "Tea", rtf, true, false, alerts::Snooze::tomorrowMorning};
    editing.snooze(notice);
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_TRUE(queue().inStep());
    const store::ReminderEntry e = queue().entry(0);
    EXPECT_EQ(e.description, plist::Value("Tea"));
    EXPECT_EQ(e.rtf, plist::Value(rtf));
    // Snoozed on January 1 at 08:00, tomorrowMorning gives January 2 at 09:00.
    EXPECT_EQ(e.dueDate, plist::Value(at(2024, 1, 2, 9, 0)));
    EXPECT_EQ(e.dateTimeCreated, plist::Value(at(2024, 1, 1, 8, 0)));
    EXPECT_EQ(e.dateTimeFired, plist::Value(store::kDistantPast));
    EXPECT_EQ(e.type, plist::Value("regular"));
    EXPECT_EQ(e.interval, store::blankInterval());
    EXPECT_EQ(e.task, plist::Value(plist::Dictionary{{"type", 1}, {"path", "https://example.org"}}));
    EXPECT_EQ(e.sendSMS, plist::Value(true));
    EXPECT_EQ(e.sendEmail, plist::Value(false));
    EXPECT_TRUE(e.uuid.isString() && !e.uuid.asString().empty());
    EXPECT_TRUE(windows.layouts.empty());         // no editor opened
    EXPECT_TRUE(queue().recentReminders.empty()); // as Remind Again
    EXPECT_EQ(sync.modified, 1);
    EXPECT_EQ(prefs.arrayValue("reminderDescriptions"), plist::Array{plist::Value("Tea")});
}

} // namespace
