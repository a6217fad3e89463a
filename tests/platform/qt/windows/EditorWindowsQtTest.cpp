// The editor's Qt windows driven like a user would: real controllers, scripted answers to questions.

#include "platform/qt/windows/EditorWindowsQt.h"

#include "ManualClock.h"
#include "MemoryPreferencesStore.h"
#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "ScriptedDialogs.h"
#include "dates/CalendarDate.h"
#include "editor/OptionWindowController.h"
#include "editor/ReminderWindowController.h"
#include "editor/TaskWindowController.h"
#include "platform/qt/windows/EditorWindowsQtDates.h"
#include "platform/qt/windows/ImageCodecQt.h"
#include "platform/qt/windows/OptionWindowQt.h"
#include "platform/qt/windows/ReminderTextEdit.h"
#include "platform/qt/windows/ReminderWindowQt.h"
#include "platform/qt/windows/TaskWindowQt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace testing_support;
using editor::ReminderWindowController;
using platform::OptionWindowQt;
using platform::ReminderWindowQt;
using platform::TaskWindowQt;

// Runs step once, on the first shown window of type W that is running modally.
template <class W> void whenShown(std::function<void(W&)> step) {
    // The poll has to be set up before the call that opens the window, because that call blocks in
    // the modal loop and the timer fires from inside it. It has no parent and captures step by
    // value, so it outlives this function and waits until a matching window runs.
    auto* poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<W*>(widget); window && window->isVisible() && window->running()) {
                // Stopped before step runs: step may open another modal window, whose loop would
                // otherwise fire this timer again and run step twice. deleteLater, not delete,
                // because the timer is still emitting and the running lambda holds step.
                poll->stop();
                poll->deleteLater();
                step(*window);
                return;
            }
    });
    poll->start();
}

// Input as the window system delivers it, through the application's event filters.
void mouseClick(QWidget* widget) {
    // The centre in the widget's own coordinates; the event also carries the same point on the
    // screen.
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The buttons argument is the state after the event: left is held during the press, nothing
    // after the release. A Qt button counts as clicked on the release, so both events are needed.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void click(QPushButton* button) {
    mouseClick(button);
}

void keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {}) {
    // The event goes straight to the given widget, whichever has the focus. Tests that depend on
    // the focus set it themselves.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

void keyClicks(QWidget* widget, const QString& text) {
    // For letters A to Z the key code is counted from Key_A: 'l' becomes 'L', 11 places on, which
    // is Key_L. Every other character is sent as Key_Space and is told apart only by its text, so
    // "!" still types "!".
    for (QChar c : text)
        keyClick(widget, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Space,
                 Qt::NoModifier, QString(c));
}

// 10:15:42 local time on a weekday some days ahead of the test's "now".
QDateTime localDateTime(int day, int hour, int minute, int second) {
    // The day is a day of January 2030, so 1 to 31: localDateTime(10, 9, 0, 0) is 10 January 2030,
    // 9:00, in the zone of the running system.
    return QDateTime(QDate(2030, 1, day), QTime(hour, minute, second));
}

// The editor shows and reads local time through Qt, which has the C library read the system's zone
// files; the core's dates read the same files. The two agree, also in zones whose rules changed after
// ICU's built-in data (and so disagreed before).
TEST(EditorDates, LocalTimeAgreesWithTheCore) {
    const char* saved = std::getenv("TZ");
    // Copied, since the setenv calls below may invalidate the pointer from getenv. An empty
    // optional means TZ was not set at all, which differs from set but empty.
    const std::optional<std::string> savedTz = saved ? std::optional<std::string>(saved) : std::nullopt;
    struct Case {
        const char* zone;
        double since1970;
        int wallYear, wallMonth, wallDay, wallHour;
    };
    // since1970 is checked from instant to wall clock; the wall fields are a separate time checked
    // the other way. 1751392800 is 1 July 2025, 18:00 UTC: at Almaty's present UTC+5 that is
    // 23:00, while the earlier UTC+6 would already give 2 July, so old rules get even the date
    // wrong.
    const Case cases[] = {
        {"America/Mexico_City", 1751392800, 2025, 7, 1, 9},
        {"America/Asuncion", 1751392800, 2025, 6, 20, 9},
        {"Asia/Almaty", 1751392800, 2025, 7, 2, 9},
        {"America/Nuuk", 1743296400, 2025, 3, 30, 9}, // the day summer time starts
        {"Africa/Casablanca", 1682424000, 2023, 4, 25, 9},
    };
    for (const auto& c : cases) {
        // The leading colon makes the C library take the rest as the name of a zone file. The core
        // is expected to report the zone without it.
        setenv("TZ", (std::string(":") + c.zone).c_str(), 1);
        const plist::Date instant = dates::dateWithTimeIntervalSince1970(c.since1970);
        const QDateTime shown = platform::toLocalDateTime(instant);
        const dates::CalendarDate core(instant);
        EXPECT_EQ(core.timeZone(), c.zone);
        EXPECT_EQ(shown.date(), QDate(core.yearOfCommonEra(), core.monthOfYear(), core.dayOfMonth()))
            << c.zone;
        EXPECT_EQ(shown.time().hour(), core.hourOfDay()) << c.zone;
        EXPECT_EQ(shown.time().minute(), core.minuteOfHour()) << c.zone;
        // A wall-clock time set in the editor is the instant the core makes of it.
        const QDateTime chosen(QDate(c.wallYear, c.wallMonth, c.wallDay), QTime(c.wallHour, 0));
        EXPECT_EQ(
            platform::fromDateTime(chosen),
            dates::CalendarDate::dateWithYear(c.wallYear, c.wallMonth, c.wallDay, c.wallHour, 0, 0).date())
            << c.zone;
    }
    // TZ belongs to the whole process, and later tests build local times too, so it goes back to
    // its old value, or to unset if it had none.
    if (savedTz) {
        setenv("TZ", savedTz->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
}

// Gives each test its own clock, preferences, scripted answers and log around the real Qt windows.
// A test registers its steps with whenShown, then calls a controller's init function, which
// returns when the window has closed; results are read after that.
class EditorWindowsQt : public ::testing::Test {
protected:
    EditorWindowsQt() {
        // Qt needs the application object before a widget is made or a timer is started.
        qtApplication();
        // "Now" is 10 January 2030, 9:00 local time. Dates in the tests are chosen relative to it,
        // so they stay in the future whenever the tests run.
        clock.set(platform::fromDateTime(localDateTime(10, 9, 0, 0)));
        prefs.set("datepicker", true);
        // Three items, which with the pop-up's title make four rows: "2 Days" is at index 2.
        prefs.set("quickRemindMenuArray", plist::Array{"1 Minute", "2 Days", "90 Seconds"});
        // Turned off so that tests can leave a window without scripting an answer to "Undo
        // changes?". The test about that question removes the key again.
        prefs.set("showUndoChangesAlert", false);
        // A script that leaves a window open must fail its test, not hang the program.
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* w = dynamic_cast<platform::EditorWindowsQtModal*>(widget); w && w->running()) {
                    // ADD_FAILURE does not return, unlike FAIL, so the loop goes on to end the run
                    // of this window and of others still open.
                    ADD_FAILURE() << "window left open: " << w->windowTitle().toStdString();
                    w->endRun();
                }
        });
        // Eight seconds from the start of the test. The timer repeats, so a window opened after
        // the first timeout is ended by a later one.
        watchdog.start(8000);
    }

    // Set the preferences a test needs before building a controller from this, as the tests below
    // do.
    editor::EditorContext context() { return {clock, prefs, dialogs, log, windows, {}, {}}; }

    ManualClock clock;
    MemoryPreferencesStore prefs;
    ScriptedDialogs dialogs;
    RecordingLog log;
    platform::ImageCodecQt codec;
    // Must stay below codec and log: members are built in the order of declaration and destroyed
    // in reverse, so both exist for as long as windows does.
    platform::EditorWindowsQt windows{codec, log};
    QTimer watchdog;
};

TEST_F(EditorWindowsQt, BothLayoutsShowTheValuesAndHandBackWhatTheUserSet) {
    // With the date picker one field holds date and time, and w.time is null. Without it there are
    // two fields, so code for both layouts has to check w.time.
    for (bool picker : {true, false}) {
        SCOPED_TRACE(picker ? "date picker" : "date and time fields");
        prefs.set("datepicker", picker);
        ReminderWindowController editor(context());
        editor::EditedEntry entry;
        entry.index = 3;
        entry.text = "Water the plants";
        // This pair stands for "no task": the button then offers to add one, and a removed task
        // comes back as the same value.
        entry.task = plist::Dictionary{{"nil", "nil"}};
        // The 42 seconds are there on purpose: the editor works in whole minutes, and the check at
        // the end expects 10:15:00.
        entry.dueDate = platform::fromDateTime(localDateTime(12, 10, 15, 42));
        entry.sendEmail = true;
        // Registered first, because initWithThisReminder does not return until the window is
        // closed.
        whenShown<ReminderWindowQt>([&](ReminderWindowQt& window) {
            const auto& w = window.widgets();
            EXPECT_EQ(w.time != nullptr, !picker);
            EXPECT_TRUE(w.date->calendarPopup() == picker);
            EXPECT_EQ(w.textView->toPlainText(), QStringLiteral("Water the plants"));
            EXPECT_EQ(w.date->date(), QDate(2030, 1, 12));
            EXPECT_EQ((w.time ? w.time : w.date)->time().minute(), 15);
            EXPECT_TRUE(w.emailBox->isChecked());
            EXPECT_FALSE(w.smsBox->isChecked());
            // Delete is offered for an existing entry; a new reminder, opened with init(), hides
            // it.
            EXPECT_TRUE(w.deleteButton->isVisibleTo(&window));
            EXPECT_EQ(w.taskButton->text(), QStringLiteral("Add &Task+"));
            // A failed ASSERT leaves just this lambda, not the test. The window then stays open
            // until the watchdog ends it.
            ASSERT_EQ(w.quickPop->count(), 4);
            EXPECT_EQ(w.quickPop->currentText(), QStringLiteral("Quick Reminder"));
            // The text arrives behind the existing words, so this also shows that the cursor
            // starts at the end.
            keyClicks(w.textView, " today");
            mouseClick(w.smsBox);
            click(w.createButton);
        });
        editor.initWithThisReminder(entry);
        EXPECT_FALSE(editor.didCancel());
        EXPECT_EQ(editor.reminderDescription(), "Water the plants today");
        EXPECT_TRUE(editor.smsState());
        EXPECT_TRUE(editor.emailState());
        EXPECT_EQ(editor.reminderDate().date().secondsSince2001,
                  platform::fromDateTime(localDateTime(12, 10, 15, 0)).secondsSince2001);
    }
}

TEST_F(EditorWindowsQt, ButtonsAndKeysReachTheController) {
    ReminderWindowController editor(context());
    whenShown<ReminderWindowQt>([&](ReminderWindowQt& window) {
        const auto& w = window.widgets();
        EXPECT_FALSE(w.deleteButton->isVisibleTo(&window));
        // The quick item "2 Days" sets now + 172800 s and the pop-up shows its title again.
        w.quickPop->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // the test emits it to reach the handler.
        emit w.quickPop->activated(2);
        EXPECT_EQ(window.date().secondsSince2001, clock.now().secondsSince2001 + 172800);
        EXPECT_EQ(w.quickPop->currentIndex(), 0);
        // Tab in the text moves to the date, and the arrows step it.
        w.textView->setFocus();
        keyClicks(w.textView, "Call Ann");
        keyClick(w.textView, Qt::Key_Tab);
        EXPECT_EQ(w.textView->toPlainText(), QStringLiteral("Call Ann"));
        const double before = window.date().secondsSince2001;
        // Up adds a day and Shift+Left takes off an hour: 86400 - 3600 = 82800 seconds later in
        // all. Left without Shift moves between the sections and leaves the date alone.
        keyClick(w.date, Qt::Key_Up);
        keyClick(w.date, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(window.date().secondsSince2001, before + 86400 - 3600);
        // Ctrl+Tab types a tab character.
        keyClick(w.textView, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(w.textView->toPlainText(), QStringLiteral("Call Ann\t"));
        click(w.maximumDateButton);
        EXPECT_EQ(window.date().secondsSince2001, editor::kDistantFuture.secondsSince2001);
        // Sent to the window and not to the text view, where Return belongs to the text.
        keyClick(&window, Qt::Key_Return); // the default button: Create
    });
    editor.init();
    EXPECT_FALSE(editor.didCancel());
    EXPECT_EQ(editor.reminderDescription(), "Call Ann\t");
    EXPECT_EQ(editor.reminderDate().date().secondsSince2001, editor::kDistantFuture.secondsSince2001);
}

// The ruler is hidden by default: the keys and the context menu's Format items style the text anyway.
TEST_F(EditorWindowsQt, CtrlBIAndUStyleTheTextWithTheRulerHidden) {
    ReminderWindowController editor(context());
    whenShown<ReminderWindowQt>([&](ReminderWindowQt& window) {
        const auto& w = window.widgets();
        EXPECT_FALSE(w.rulerBar->isVisibleTo(&window));
        w.textView->setFocus();
        keyClicks(w.textView, "Call Ann");
        w.textView->selectAll();
        keyClick(w.textView, Qt::Key_B, Qt::ControlModifier);
        keyClick(w.textView, Qt::Key_I, Qt::ControlModifier);
        keyClick(w.textView, Qt::Key_U, Qt::ControlModifier);
        // A second cursor on the document, so that looking at the format does not disturb the
        // selection in the view. charFormat describes the character before the position: at 3 that
        // is the first "l" of "Call".
        QTextCursor inside(w.textView->document());
        inside.setPosition(3);
        EXPECT_GE(inside.charFormat().fontWeight(), QFont::Bold);
        EXPECT_TRUE(inside.charFormat().fontItalic());
        EXPECT_TRUE(inside.charFormat().fontUnderline());
        EXPECT_TRUE(w.boldButton->isChecked()) << "the ruler follows, shown or not";
        keyClick(w.textView, Qt::Key_I, Qt::ControlModifier); // a second press takes the style off
        inside = QTextCursor(w.textView->document());
        inside.setPosition(3);
        EXPECT_FALSE(inside.charFormat().fontItalic());
        EXPECT_GE(inside.charFormat().fontWeight(), QFont::Bold);
        // At the end, what is typed next is bold without underline.
        QTextCursor end = w.textView->textCursor();
        end.movePosition(QTextCursor::End);
        // textCursor returns a copy, so the moved cursor must be set back. This also drops the
        // selection: the next Ctrl+U changes the format for typing and leaves "Call Ann"
        // underlined.
        w.textView->setTextCursor(end);
        keyClick(w.textView, Qt::Key_U, Qt::ControlModifier);
        keyClicks(w.textView, "!");
        QTextCursor last(w.textView->document());
        last.movePosition(QTextCursor::End);
        EXPECT_GE(last.charFormat().fontWeight(), QFont::Bold);
        EXPECT_FALSE(last.charFormat().fontUnderline());
        // The order is bold, italic, underline. The check marks follow the cursor, which now
        // stands behind the "!": bold is on, underline off.
        const auto actions = w.textView->formatActions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_EQ(actions[0]->shortcut(), QKeySequence(QKeySequence::Bold));
        EXPECT_TRUE(actions[0]->isChecked());
        EXPECT_FALSE(actions[2]->isChecked());
        click(w.cancelButton);
    });
    editor.init();
    EXPECT_TRUE(editor.didCancel());
}

TEST_F(EditorWindowsQt, CreateChecksGoThroughTheDialogsAndEscapeCancels) {
    // Without the key the question is asked, so this test needs an answer for each Escape. The
    // answers are used up in the order given here.
    prefs.remove("showUndoChangesAlert");
    dialogs.answerNext(services::Button::Default);   // "No Reminder": OK
    dialogs.answerNext(services::Button::Alternate); // "Your date is set in the past.": NO
    dialogs.answerNext(services::Button::Alternate); // "Undo changes?": No
    dialogs.answerNext(services::Button::Default);   // "Undo changes?": Yes
    ReminderWindowController editor(context());
    whenShown<ReminderWindowQt>([&](ReminderWindowQt& window) {
        const auto& w = window.widgets();
        // The text is still empty, which brings "No Reminder" and leaves the window open.
        click(w.createButton);
        keyClicks(w.textView, "x");
        // A date equal to now already counts as past. Answering NO returns to the editor, so the
        // window must still be running after the click.
        window.setDate(clock.now());
        click(w.createButton);
        EXPECT_TRUE(window.running());
        // The first Escape is answered No and changes nothing; the second is answered Yes and
        // closes the window.
        keyClick(&window, Qt::Key_Escape);
        EXPECT_TRUE(window.running());
        keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    });
    editor.init();
    ASSERT_EQ(dialogs.asked.size(), 4u);
    EXPECT_EQ(dialogs.asked[0].title, "No Reminder");
    EXPECT_EQ(dialogs.asked[1].title, "Your date is set in the past.");
    EXPECT_EQ(dialogs.asked[3].title, "Undo changes?");
    EXPECT_TRUE(editor.didCancel());
}

TEST_F(EditorWindowsQt, RepeatOptionsShowTheValuesAndHandBackTheControls) {
    ReminderWindowController editor(context());
    whenShown<ReminderWindowQt>([&](ReminderWindowQt& window) {
        const auto& w = window.widgets();
        // Registered inside the outer step and before the click on the options button, since that
        // click returns only after the options window has closed.
        whenShown<OptionWindowQt>([&](OptionWindowQt& options) {
            using editor::OptionPop;
            // 0 to 60 minutes, so the index is the amount itself.
            EXPECT_EQ(options.pop(OptionPop::minute)->count(), 61);
            EXPECT_EQ(options.pop(OptionPop::repeatInterval)->currentIndex(), 0);
            EXPECT_TRUE(options.weekdayBox(1)->isChecked());
            // Preset "Every Hour", Monday and Friday off, 08:30 to 17:45, one day and two hours early.
            options.pop(OptionPop::repeatInterval)->setCurrentIndex(2);
            // As with the quick reminders, the preset takes effect on activated. "Every Hour" then
            // puts the hour pop-up at 1.
            emit options.pop(OptionPop::repeatInterval)->activated(2);
            EXPECT_EQ(options.pop(OptionPop::hour)->currentIndex(), 1);
            mouseClick(options.weekdayBox(1));
            mouseClick(options.weekdayBox(5));
            options.beforeTimeEdit()->setTime(QTime(8, 30));
            options.afterTimeEdit()->setTime(QTime(17, 45));
            options.pop(OptionPop::dayBefore)->setCurrentIndex(1);
            options.pop(OptionPop::hourBefore)->setCurrentIndex(2);
            click(options.okButton());
        });
        click(w.optionsButton);
        keyClicks(w.textView, "x");
        // An hour ahead of now, so Create does not ask about a past date, for which no answer is
        // scripted.
        window.setDate(plist::Date{clock.now().secondsSince2001 + 3600});
        click(w.createButton);
    });
    editor.init();
    // The second number is days and the third hours: {0, 0, 1, 0} is every hour, as {0, 14, 0, 0}
    // is every 14 days.
    EXPECT_EQ(editor.reminderInterval(), (plist::Array{0, 0, 1, 0}));
    // The days start with Sunday at index 0, so boxes 1 and 5, Monday and Friday, are the two
    // false ones. The times are hour and minute of the first field, then of the second.
    EXPECT_EQ(editor.reminderExtra(),
              (plist::Dictionary{{"days", plist::Array{true, false, true, true, true, false, true}},
                                 {"times", plist::Array{8, 30, 17, 45}}}));
    // Days come first, then hours: one day and two hours early.
    EXPECT_EQ(editor.reminderOffset(), (plist::Array{1, 2, 0}));
}

// For keyboard and screen-reader users: the date is one Tab stop whose sections Left and Right walk,
// and a window opened from a button gives the keyboard back to that button.
TEST_F(EditorWindowsQt, TheDateIsOneTabStopAndAClosedWindowHandsTheKeyboardBack) {
    for (const bool picker : {true, false}) {
        prefs.set("datepicker", picker);
        ReminderWindowController editor(context());
        whenShown<ReminderWindowQt>([&](ReminderWindowQt& window) {
            const auto& w = window.widgets();
            w.date->setFocus();
            w.date->setCurrentSectionIndex(0);
            const double before = window.date().secondsSince2001;
            keyClick(w.date, Qt::Key_Left); // already at the first section
            EXPECT_EQ(w.date->currentSectionIndex(), 0);
            keyClick(w.date, Qt::Key_Right);
            keyClick(w.date, Qt::Key_Right);
            EXPECT_EQ(w.date->currentSectionIndex(), 2);
            // The section walked to is also selected in the inner line edit, so typing replaces
            // it.
            EXPECT_EQ(w.date->findChild<QLineEdit*>()->selectedText(),
                      w.date->sectionText(w.date->currentSection()));
            keyClick(w.date, Qt::Key_Left);
            EXPECT_EQ(w.date->currentSectionIndex(), 1);
            // More presses than there are sections: the index must stop at the last one and not
            // wrap round.
            for (int i = 0; i < w.date->sectionCount() + 2; ++i)
                keyClick(w.date, Qt::Key_Right);
            EXPECT_EQ(w.date->currentSectionIndex(), w.date->sectionCount() - 1);
            EXPECT_EQ(window.date().secondsSince2001, before) << "walking the sections changes no date";
            // One Tab leaves each field, one Shift+Tab comes back.
            for (QDateTimeEdit* field : {w.date, static_cast<QDateTimeEdit*>(w.time)}) {
                // The date picker layout has no time field, so the second entry is null there.
                if (!field)
                    continue;
                field->setFocus();
                keyClick(field, Qt::Key_Tab);
                QWidget* next = window.focusWidget();
                EXPECT_NE(next, field);
                // The line edit inside the field must not be a Tab stop of its own, or leaving the
                // field would take two presses.
                EXPECT_NE(next, field->findChild<QLineEdit*>());
                if (field == w.date && w.time) {
                    EXPECT_EQ(next, w.time) << "the time is the date's neighbour";
                }
                keyClick(next, Qt::Key_Backtab);
                EXPECT_EQ(window.focusWidget(), field);
            }

            // Repeat Options pressed from the keyboard (no pointer moves the focus), closed with Escape.
            w.textView->setFocus();
            whenShown<OptionWindowQt>([](OptionWindowQt& options) { keyClick(&options, Qt::Key_Escape); });
            w.optionsButton->click();
            EXPECT_EQ(window.focusWidget(), w.optionsButton);
            w.textView->setFocus();
            whenShown<TaskWindowQt>([](TaskWindowQt& task) { keyClick(&task, Qt::Key_Escape); });
            w.taskButton->click();
            EXPECT_EQ(window.focusWidget(), w.taskButton);
            keyClick(&window, Qt::Key_Escape);
        });
        editor.init();
        EXPECT_TRUE(editor.didCancel()) << picker;
    }
}

TEST_F(EditorWindowsQt, RepeatOptionsClosedWithEscapeKeepTheValuesGiven) {
    editor::OptionWindowController options(windows);
    const plist::Value interval = plist::Array{0, 14, 0, 0};
    const plist::Value extra =
        plist::Dictionary{{"days", plist::Array{true, true, true, true, true, true, true}},
                          {"times", plist::Array{0, 0, 0, 0}}};
    whenShown<OptionWindowQt>([&](OptionWindowQt& window) {
        EXPECT_EQ(window.pop(editor::OptionPop::day)->currentIndex(), 14);
        // Changed on purpose, so that the check after Escape proves the 3 was dropped and the 14
        // kept.
        window.pop(editor::OptionPop::day)->setCurrentIndex(3);
        keyClick(&window, Qt::Key_Escape);
    });
    options.initWithRect({10, 20, 269, 290}, interval, extra, plist::Array{0, 0, 0});
    EXPECT_FALSE(options.pressedOK());
    EXPECT_EQ(options.reminderInterval(), interval);
}

TEST_F(EditorWindowsQt, TaskChooserConfirmsBrowsesAndCancels) {
    // The first Browse gets a cancelled panel, the second this path; the click on Add with an
    // empty field opens no panel.
    dialogs.chooseNextOpenPath(std::nullopt);
    dialogs.chooseNextOpenPath("/usr/bin/true");
    ReminderWindowController editor(context());
    whenShown<ReminderWindowQt>([&](ReminderWindowQt& window) {
        const auto& w = window.widgets();
        whenShown<TaskWindowQt>([&](TaskWindowQt& task) {
            EXPECT_EQ(task.taskPopUp()->count(), 5);
            click(task.addTaskButton()); // empty path: beeps, stays
            EXPECT_EQ(dialogs.beeps, 1);
            EXPECT_TRUE(task.isVisible());
            task.pathField()->setText(QStringLiteral("example.org"));
            click(task.browseButton()); // panel cancelled: the text stays
            EXPECT_EQ(task.pathField()->text(), QStringLiteral("example.org"));
            EXPECT_TRUE(task.isVisible());
            click(task.browseButton());
            EXPECT_EQ(task.pathField()->text(), QStringLiteral("/usr/bin/true"));
            task.taskPopUp()->setCurrentIndex(3);
            keyClick(task.pathField(), Qt::Key_Return); // the default button
        });
        click(w.taskButton);
        EXPECT_EQ(w.taskButton->text(), QStringLiteral("Remove &Task"));
        // Registered before both clicks: the first removes the task and opens nothing, so the step
        // waits for the chooser that the second one opens.
        whenShown<TaskWindowQt>([&](TaskWindowQt& task) { keyClick(&task, Qt::Key_Escape); });
        click(w.taskButton); // removes the task
        click(w.taskButton); // opens the chooser, which is cancelled
        EXPECT_EQ(w.taskButton->text(), QStringLiteral("Add &Task+"));
        keyClicks(w.textView, "x");
        window.setDate(plist::Date{clock.now().secondsSince2001 + 3600});
        click(w.createButton);
    });
    editor.init();
    // The cancelled chooser leaves the entry without a task, although one had been added before.
    EXPECT_EQ(editor.reminderTask(), (plist::Dictionary{{"nil", "nil"}}));
    EXPECT_EQ(dialogs.openPanels.size(), 2u);
}

TEST_F(EditorWindowsQt, TaskChooserTypeAndPathComeBack) {
    editor::TaskWindowController chooser(windows, dialogs);
    whenShown<TaskWindowQt>([&](TaskWindowQt& task) {
        // The index in the pop-up is the task type handed back: 4 is the last of the five.
        task.taskPopUp()->setCurrentIndex(4);
        keyClicks(task.pathField(), "run me");
        click(task.addTaskButton());
    });
    chooser.initWithRect({0, 0, 395, 180});
    EXPECT_FALSE(chooser.didClose());
    EXPECT_EQ(chooser.taskType(), 4);
    EXPECT_EQ(chooser.pathString(), "run me");
}

// Pictures of the windows for the documentation, made when DORVANE_SCREENSHOT_DIR names a folder. Run
// once as it is and once with QT_SCALE_FACTOR=2 for the picture at 200 %.
TEST_F(EditorWindowsQt, Screenshots) {
    const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "DORVANE_SCREENSHOT_DIR not set";
    // The variable is only compared here; Qt reads it itself at start-up, so it must be set before
    // the program runs.
    const bool doubled = qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2");
    const auto save = [&](QWidget& window, const char* name) {
        EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
    };
    prefs.set("sendEmail", true);
    for (bool picker : {true, false}) {
        // At 200 % one picture is made, of the date picker layout; the pictures of the other
        // windows come from the normal run.
        if (doubled && !picker)
            continue;
        prefs.set("datepicker", picker);
        ReminderWindowController editor(context());
        whenShown<ReminderWindowQt>([&](ReminderWindowQt& window) {
            window.setDate(platform::fromDateTime(localDateTime(14, 16, 30, 0)));
            save(window, doubled ? "editor-200.png" : picker ? "editor.png" : "editor-datepicker-off.png");
            if (picker && !doubled) {
                whenShown<OptionWindowQt>([&](OptionWindowQt& options) {
                    save(options, "repeat-options.png");
                    // where it opens over the editor (on an X server; offscreen draws no desktop)
                    QEventLoop painted;
                    // A short loop of 300 ms lets the window be placed and painted before the
                    // whole screen is grabbed; without it the picture could miss the window.
                    QTimer::singleShot(300, &painted, &QEventLoop::quit);
                    painted.exec();
                    if (QScreen* screen = QGuiApplication::primaryScreen())
                        screen->grabWindow(0).save(folder + QLatin1String("/repeat-options-placed.png"));
                    click(options.okButton());
                });
                click(window.widgets().optionsButton);
                whenShown<TaskWindowQt>([&](TaskWindowQt& task) {
                    task.pathField()->setText(QStringLiteral("https://example.org/agenda"));
                    save(task, "task-chooser.png");
                    click(task.closeButton());
                });
                click(window.widgets().taskButton);
            }
            // Ends the modal run without pressing a button. The fixture has turned the undo
            // question off, so nothing is asked.
            window.close();
        });
        editor.initWithReminder("Call the dentist about Thursday's appointment", {});
    }
}

} // namespace
