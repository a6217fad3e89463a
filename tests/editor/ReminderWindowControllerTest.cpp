/*
 * Drives a single reminder editor through a fake window and checks what it shows, what it asks and
 * what it hands back. The fixtures queue a user script, build the controller and open it; the
 * script runs while the editor is open, and the accessors are read after the opening call has
 * returned. An editor ends by Create, Cancel, Delete or its close box, and didCancel() and
 * didDelete() tell the caller which kind of result it has. Questions take their answers from a
 * queue, so answers have to be lined up in the order in which the script will cause the questions.
 */
#include "editor/ReminderWindowController.h"

#include "EditorTestSupport.h"
#include "richtext/AttributedStringArchive.h"
#include "store/ReminderQueue.h"

namespace {

using editor::ReminderWindowController;
using editor_test::at;
using services::Button;
using testing_support::FakeReminderWindow;

class ReminderWindowTest : public editor_test::EditorTest {
protected:
    // Opens a new editor whose user runs script.
    ReminderWindowController& openNew(FakeReminderWindow::Script script) {
        // Queued before init(), because init() opens the window and runs the script before it
        // returns.
        windows.onEditor(std::move(script));
        ed.emplace(context());
        ed->init();
        return *ed;
    }
    // Holds one controller at a time. emplace() destroys the previous one, so a reference returned
    // by openNew() or edit() is good only until the next such call.
    std::optional<ReminderWindowController> ed;
};

TEST_F(ReminderWindowTest, EmptyTextShowsNoReminderAndStaysOpenWithWhatWasTyped) {
    // Answers the "No Reminder" message that the first createReminder() brings up.
    dialogs.answerNext(Button::Default);
    auto& c = openNew([&](ReminderWindowController& c, FakeReminderWindow& v) {
        v.dateValue = at(2024, 3, 4, 11, 0);
        c.createReminder();
        EXPECT_TRUE(c.isOpen());
        EXPECT_FALSE(v.closed);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].title, "No Reminder");
        EXPECT_EQ(dialogs.asked[0].message, "Your reminder is blank. Please type in a reminder.");
        // The refused Create must leave the user's input as it was, so the picked date is still
        // there.
        EXPECT_EQ(v.dateValue, at(2024, 3, 4, 11, 0));
        v.type(" "); // a single space is not empty
        c.createReminder();
        EXPECT_FALSE(c.isOpen());
    });
    EXPECT_FALSE(c.didCancel());
    EXPECT_EQ(c.reminderDescription(), " ");
}

TEST_F(ReminderWindowTest, CreateHandsBackTextDateWithoutSecondsAndBoxes) {
    auto& c = openNew([&](ReminderWindowController& c, FakeReminderWindow& v) {
        v.type("Call Anna");
        // 10:15:42 is picked and 10:15:00 handed back; the seconds are cut off, not rounded.
        v.dateValue = at(2024, 3, 4, 10, 15, 42);
        v.sms = true;
        c.createReminder();
    });
    EXPECT_FALSE(c.didCancel());
    EXPECT_FALSE(c.didDelete());
    EXPECT_EQ(c.reminderDescription(), "Call Anna");
    EXPECT_EQ(c.reminderDate().date(), at(2024, 3, 4, 10, 15, 0));
    EXPECT_TRUE(c.smsState());
    EXPECT_FALSE(c.emailState());
    EXPECT_EQ(richtext::decodeAttributedString(c.reminderRTFData()).plainText(), "Call Anna");
    // Nothing was chosen in an options window, so interval, extra, offset and task have to be the
    // store's blank values and not empty containers.
    EXPECT_EQ(c.reminderInterval(), store::blankInterval());
    EXPECT_EQ(c.reminderExtra(), store::blankExtra());
    EXPECT_EQ(c.reminderOffset(), store::blankOffset());
    EXPECT_EQ(c.reminderTask(), store::blankTask());
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(ReminderWindowTest, DateNotLaterThanNowAsks) {
    // Covers "not later than now": a date equal to now asks just as one 60 seconds back does. The
    // alternate button keeps the editor open, the default button accepts the date.
    struct Case {
        double secondsFromNow;
        Button answer;
        bool staysOpen;
    } cases[] = {{0, Button::Alternate, true}, {-60, Button::Default, false}, {0, Button::Default, false}};
    for (const auto& k : cases) {
        // The dialog log outlives each editor, so it is emptied to let every case count its own
        // single question.
        dialogs.asked.clear();
        dialogs.answerNext(k.answer);
        auto& c = openNew([&](ReminderWindowController& c, FakeReminderWindow& v) {
            v.type("x");
            v.dateValue = plist::Date{clock.now().secondsSince2001 + k.secondsFromNow};
            c.createReminder();
            EXPECT_EQ(c.isOpen(), k.staysOpen);
        });
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].title, "Your date is set in the past.");
        EXPECT_EQ(dialogs.asked[0].message, "Is this okay?");
        EXPECT_EQ(dialogs.asked[0].defaultButton, "OK");
        EXPECT_EQ(dialogs.asked[0].alternateButton, "NO");
        // Left open and then closed by its close box: nothing is handed back.
        EXPECT_EQ(c.didCancel(), k.staysOpen);
    }
}

// The menu's rows may show the intervals in the user's language; a row adds its stored interval.
TEST_F(ReminderWindowTest, AQuickRowAddsTheStoredIntervalBehindIt) {
    // The title occupies row 0 of the menu, so row 1 is the first stored text, "1 Minute". The
    // third text is not an interval the controller understands.
    prefs.set("quickRemindMenuArray", plist::Array{"1 Minute", "2 Days", "90 Seconds"});
    openNew([&](ReminderWindowController& c, FakeReminderWindow& v) {
        // Two days are 2 * 86400 = 172800 seconds. "90 Seconds" adds nothing, so the date becomes
        // now itself.
        struct Case {
            int row;
            double seconds;
        } cases[] = {{1, 60}, {2, 172800}, {3, 0}};
        for (const auto& k : cases) {
            // Starts from a date far from now, which shows that the interval is added to the
            // current time and not to the date in the field.
            v.dateValue = plist::Date{0};
            // Any row but 0 will do; the check below wants the pop-up back on its title row after
            // the action.
            v.quickSelected = 3;
            c.addQuickItem(k.row);
            EXPECT_EQ(v.dateValue.secondsSince2001, clock.now().secondsSince2001 + k.seconds) << k.row;
            EXPECT_EQ(v.quickSelected, 0);
        }
        // The title row and rows past the end change nothing.
        for (const int row : {0, 4, -1}) {
            // With three stored texts the valid rows are 1 to 3, so 0, 4 and -1 must leave this
            // date untouched.
            v.dateValue = plist::Date{0};
            c.addQuickItem(row);
            EXPECT_EQ(v.dateValue.secondsSince2001, 0) << row;
        }
    });
}

TEST_F(ReminderWindowTest, QuickItemsSetTheDateFromNowAndShowQuickReminderAgain) {
    openNew([&](ReminderWindowController& c, FakeReminderWindow& v) {
        // No menu is set in the preferences here, so these are the default rows. The size check
        // guards the two indexed reads below.
        ASSERT_GE(v.quickItems.size(), 2u);
        EXPECT_EQ(v.quickItems[0], "Quick Reminder");
        EXPECT_EQ(v.quickItems[1], "1 Minute");
        struct Case {
            const char* item;
            double seconds;
        } cases[] = {{"1 Minute", 60}, {"2 Days", 172800}, {"90 Seconds", 0}};
        for (const auto& k : cases) {
            v.quickSelected = 3;
            // Takes the row's text where addQuickItem() takes its number; both end in the same
            // date and put the pop-up back on its title.
            c.addTime(k.item);
            EXPECT_EQ(v.dateValue.secondsSince2001, clock.now().secondsSince2001 + k.seconds) << k.item;
            EXPECT_EQ(v.quickSelected, 0);
        }
        c.setToMaximumDate();
        EXPECT_EQ(v.dateValue, editor::kDistantFuture);
    });
}

TEST_F(ReminderWindowTest, CancelAsksUnlessTheSettingIsFalse) {
    // "No" for the first cancel() and "Yes" for the second, so one editor shows both outcomes.
    dialogs.answerNext(Button::Alternate);
    dialogs.answerNext(Button::Default);
    auto& c = openNew([&](ReminderWindowController& c, FakeReminderWindow&) {
        c.cancel();
        EXPECT_TRUE(c.isOpen()); // "No"
        c.cancel();
    });
    EXPECT_TRUE(c.didCancel());
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].title, "Undo changes?");
    EXPECT_EQ(dialogs.asked[0].message,
              "Are you sure you want to undo any changes you made to this reminder?");

    // From here cancel() closes at once. The count of questions stays at two, and no answer is
    // queued.
    prefs.set("showUndoChangesAlert", false);
    auto& quiet = openNew([&](ReminderWindowController& c, FakeReminderWindow&) { c.cancel(); });
    EXPECT_TRUE(quiet.didCancel());
    EXPECT_EQ(dialogs.asked.size(), 2u);
}

TEST_F(ReminderWindowTest, ClosedByItsCloseBoxCountsAsCancel) {
    // The script returns without pressing a button, which leaves the fake window to be closed as
    // by its close box. The typed text must not make this a Create.
    auto& c = openNew([](ReminderWindowController&, FakeReminderWindow& v) { v.type("typed"); });
    EXPECT_TRUE(c.didCancel());
}

TEST_F(ReminderWindowTest, SettingsChooseLayoutBoxesAndRuler) {
    // The first editor runs with the date picker off and the second with it on, so the recorded
    // layouts must appear in that order.
    prefs.set("datepicker", false);
    prefs.set("sendEmail", true);
    prefs.set("showRuler", true);
    openNew([](ReminderWindowController&, FakeReminderWindow& v) {
        EXPECT_TRUE(v.email);
        EXPECT_FALSE(v.sms);
        EXPECT_TRUE(v.rulerVisible);
        EXPECT_FALSE(v.deleteButtonVisible);
        EXPECT_EQ(v.taskButtonTitle, "Add Task+");
    });
    prefs.set("datepicker", true);
    // An empty script: only the layout chosen on opening matters for this editor.
    openNew({});
    EXPECT_EQ(windows.layouts,
              (std::vector{editor::ReminderLayout::textField, editor::ReminderLayout::datePicker}));
    // One call for each of the two editors opened.
    EXPECT_EQ(frontCalls, 2);
}

TEST_F(ReminderWindowTest, DefaultTaskAndRemovingIt) {
    prefs.set("useDefaultTask", true);
    // Type and path go into the task dictionary unchanged, so the editor opens with a task already
    // set and the button offers to remove it.
    prefs.set("defaultTask", 2);
    prefs.set("defaultTaskPath", "/home/u/notes.txt");
    auto& c = openNew([&](ReminderWindowController& c, FakeReminderWindow& v) {
        EXPECT_EQ(v.taskButtonTitle, "Remove Task");
        EXPECT_EQ(c.reminderTask(), (plist::Dictionary{{"type", 2}, {"path", "/home/u/notes.txt"}}));
        c.addTask(); // the button removes the task when one is set
        EXPECT_EQ(v.taskButtonTitle, "Add Task+");
        v.type("x");
        // Later than the fixture's clock, so Create asks nothing.
        v.dateValue = at(2025, 1, 1, 0, 0);
        c.createReminder();
    });
    EXPECT_EQ(c.reminderTask(), store::blankTask());
    // addTask() with a task present only removes it; no chooser may have opened.
    EXPECT_EQ(windows.taskWindows, 0);
}

TEST_F(ReminderWindowTest, TaskChooserResultBecomesTheTask) {
    // The two chooser scripts are used in this order: the first picks a task, the second closes
    // without one.
    windows.onTask([](editor::TaskWindowController& t, testing_support::FakeTaskWindow& v) {
        v.selectedType = 0;
        v.path = "example.org";
        t.addTask();
    });
    windows.onTask([](editor::TaskWindowController& t, testing_support::FakeTaskWindow&) { t.close(); });
    auto& c = openNew([&](ReminderWindowController& c, FakeReminderWindow& v) {
        c.addTask();
        EXPECT_EQ(v.taskButtonTitle, "Remove Task");
        // The task has to go first; while one is set, addTask() would remove it and never open the
        // second chooser.
        c.removeTask();
        c.addTask(); // cancelled chooser: nothing changes
        EXPECT_EQ(v.taskButtonTitle, "Add Task+");
        EXPECT_EQ(c.reminderTask(), store::blankTask());
    });
    EXPECT_EQ(windows.taskWindows, 2);
    EXPECT_TRUE(c.didCancel()); // never created
}

TEST_F(ReminderWindowTest, OptionsWindowOpensAtTheCentreWithTheValuesAndCopiesBack) {
    windows.onOptions([](editor::OptionWindowController& o, testing_support::FakeOptionWindow& v) {
        // centred on the editor (its centre is at 350, 400), so it covers none of its buttons' corner
        EXPECT_EQ(v.frameRect.x, 350 - 269 / 2.0);
        EXPECT_EQ(v.frameRect.y, 400 - 290 / 2.0);
        EXPECT_EQ(v.frameRect.width, 269);
        EXPECT_EQ(v.frameRect.height, 290);
        // Setting the selection on the fake does not run the pop-up's action, so the script calls
        // it next. Row 3 turns into the interval {0, 1, 0, 0}.
        v.selected[editor::OptionPop::repeatInterval] = 3;
        o.repeatIntervalPopAction();
        // The hour pop-up needs no action of its own; OK() reads it and returns the offset {0, 2,
        // 0}.
        v.selected[editor::OptionPop::hourBefore] = 2;
        o.OK();
    });
    auto& c = openNew([](ReminderWindowController& c, FakeReminderWindow& v) {
        c.showOptions();
        v.type("daily");
        v.dateValue = at(2024, 3, 5, 9, 0);
        c.createReminder();
    });
    EXPECT_EQ(c.reminderInterval(), (plist::Array{0, 1, 0, 0}));
    EXPECT_EQ(c.reminderOffset(), (plist::Array{0, 2, 0}));
    EXPECT_EQ(c.reminderExtra(), store::blankExtra());
}

TEST_F(ReminderWindowTest, KeysStepTheDateByFixedSeconds) {
    openNew([&](ReminderWindowController& c, FakeReminderWindow& v) {
        v.dateValue = at(2023, 1, 31, 10, 0);
        // The second argument selects the larger step: for the up key 30 days with it and one day
        // without. From January 31, 2023, 28 days lead to February 28 and two more to March 2.
        c.keyDown(editor::Key::up, true);
        EXPECT_EQ(v.dateValue, at(2023, 3, 2, 10, 0)); // 30 days, not a calendar month
        v.dateValue = at(2024, 3, 30, 12, 0);          // the day before summer time in Berlin
        c.keyDown(editor::Key::up, false);
        // Exactly 24 hours were added. The night loses an hour to summer time, so the wall clock
        // reads 13:00 and not 12:00.
        EXPECT_EQ(v.dateValue, at(2024, 3, 31, 13, 0));
        // Left with the larger step takes off one hour, 13:00 to 12:00, and right with the smaller
        // one adds a minute, giving 12:01.
        c.keyDown(editor::Key::left, true);
        c.keyDown(editor::Key::right, false);
        EXPECT_EQ(v.dateValue, at(2024, 3, 31, 12, 1));
        c.keyDown(editor::Key::other, false);
        // Tab moves the focus, and neither it nor an unknown key may touch the date.
        c.keyDown(editor::Key::tab, true);
        EXPECT_EQ(v.focus, "next");
        EXPECT_EQ(v.dateValue, at(2024, 3, 31, 12, 1));
        v.type("a");
        // True means the controller has dealt with the command itself. A plain tab leaves the text
        // field for the date and so must not end up in the text.
        EXPECT_TRUE(c.doCommandBySelector(editor::TextCommand::insertTab));
        EXPECT_EQ(v.focus, "date");
        EXPECT_EQ(v.textValue.plainText(), "a");
        // This variant is the way to type a real tab character into the reminder.
        EXPECT_TRUE(c.doCommandBySelector(editor::TextCommand::insertTabIgnoringFieldEditor));
        EXPECT_EQ(v.textValue.plainText(), "a\t");
        EXPECT_FALSE(c.doCommandBySelector(editor::TextCommand::other));
    });
    EXPECT_EQ(dialogs.beeps, 0);
}

// Opens the editor on an existing entry, where the delete button shows and the entry's values fill
// the window.
class EditingTest : public ReminderWindowTest {
protected:
    editor::EditedEntry entry() {
        editor::EditedEntry e;
        // The index is only carried through, so that the caller can tell which entry the result
        // belongs to.
        e.index = 3;
        // Differs from the rich text on purpose: "styled" on screen means the archive was read,
        // "plain" means the fallback was used.
        e.text = "plain";
        e.rtfData = richtext::encodeAttributedString(richtext::AttributedString::fromUtf8("styled"));
        e.task = store::blankTask();
        e.interval = plist::Array{0, 7, 0, 0};
        e.extra = store::blankExtra();
        e.offset = plist::Array{1, 0, 0};
        e.dueDate = at(2024, 3, 11, 9, 0);
        e.sendSMS = true;
        return e;
    }
    ReminderWindowController& edit(const editor::EditedEntry& e, FakeReminderWindow::Script script) {
        // As in openNew(), the script must be waiting before the window opens;
        // initWithThisReminder() takes the place of init().
        windows.onEditor(std::move(script));
        ed.emplace(context());
        ed->initWithThisReminder(e);
        return *ed;
    }
};

TEST_F(EditingTest, OpensWithTheEntryAndHandsBackItsValues) {
    auto& c = edit(entry(), [](ReminderWindowController& c, FakeReminderWindow& v) {
        EXPECT_TRUE(v.deleteButtonVisible);
        EXPECT_EQ(v.textValue.plainText(), "styled");
        EXPECT_EQ(v.dateValue, at(2024, 3, 11, 9, 0));
        EXPECT_TRUE(v.sms);
        EXPECT_EQ(v.taskButtonTitle, "Add Task+");
        c.createReminder();
    });
    EXPECT_EQ(c.reminderIndex(), 3);
    // The description is taken from the text in the window, which came from the rich text, so the
    // entry's old "plain" is replaced.
    EXPECT_EQ(c.reminderDescription(), "styled");
    // The options window was never opened, and still interval and offset have to survive the round
    // trip instead of falling back to blank.
    EXPECT_EQ(c.reminderInterval(), (plist::Array{0, 7, 0, 0}));
    EXPECT_EQ(c.reminderOffset(), (plist::Array{1, 0, 0}));
}

TEST_F(EditingTest, UnreadableRichTextKeepsThePlainText) {
    auto e = entry();
    // Three bytes that form no archive. Decoding fails, a line is logged and the entry's plain
    // text is shown, so the reminder is not lost.
    e.rtfData = {1, 2, 3};
    edit(e, [](ReminderWindowController&, FakeReminderWindow& v) {
        EXPECT_EQ(v.textValue.plainText(), "plain");
    });
    EXPECT_TRUE(log.contains("No data to unarchive"));
}

TEST_F(EditingTest, DeleteAsksAndNoKeepsTheEditorOpen) {
    // The first question is answered "No", which must leave the editor open for a second try.
    dialogs.answerNext(Button::Alternate);
    dialogs.answerNext(Button::Default);
    auto& c = edit(entry(), [](ReminderWindowController& c, FakeReminderWindow&) {
        c.deleteReminder();
        EXPECT_TRUE(c.isOpen());
        c.deleteReminder();
    });
    EXPECT_TRUE(c.didDelete());
    // Delete and cancel exclude each other; a caller that tested didCancel() first would otherwise
    // skip the deletion.
    EXPECT_FALSE(c.didCancel());
    EXPECT_EQ(dialogs.asked[0].title, "Delete reminder?");
    EXPECT_EQ(dialogs.asked[0].message, "Are you sure you want to delete this reminder?");
}

TEST_F(EditingTest, ATaskOpensWithRemoveTask) {
    auto e = entry();
    // An existing task sets the button's title on opening, without any default task in the
    // settings.
    e.task = plist::Dictionary{{"type", 4}, {"path", "/usr/local/bin/backup"}};
    edit(e, [](ReminderWindowController&, FakeReminderWindow& v) {
        EXPECT_EQ(v.taskButtonTitle, "Remove Task");
    });
}

} // namespace
