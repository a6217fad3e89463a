// The preferences window's Qt view driven like a user would, over the real controller and fakes.
// With DORVANE_SCREENSHOTS set, each tab is saved there (with "-200" under QT_SCALE_FACTOR=2, and one
// under a dark palette).

#include "platform/qt/windows/PreferenceWindowQt.h"

#include "FakeCredentialStore.h"
#include "FakePreferenceWindow.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "PreferenceFakes.h"
#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "RecordingSound.h"
#include "RecordingWorkspace.h"
#include "ScriptedDialogs.h"
#include "TemporaryFolder.h"
#include "platform/qt/windows/CalendarSourceDialogQt.h"
#include "platform/qt/windows/WelcomeSheetQt.h"
#include "preferences/PreferenceSides.h"
#include "preferences/PreferenceWindowController.h"
#include "store/RegisteredDefaults.h"
#include "ui_PreferenceWindowCalendar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// An unset variable comes back as an empty string, so isEmpty() on the result is the one test the
// callers need before they take a picture.
QString screenshotFolder() {
    return qEnvironmentVariable("DORVANE_SCREENSHOTS");
}

// Runs step on the welcome sheet once it is up.
void whenWelcomeShown(platform::PreferenceWindowQt& window,
                      std::function<void(platform::WelcomeSheetQt&)> step) {
    // Call this before the call that opens the sheet: that call returns only once the sheet has
    // gone, so the step has to come out of a timer running inside the sheet's own event loop. The
    // timer has no parent and deletes itself after its one useful tick.
    auto* poll = new QTimer;
    poll->setInterval(1);
    // The step is captured by value because this function has returned long before the first tick.
    // The window is captured by reference and so must outlive the timer.
    QObject::connect(poll, &QTimer::timeout, [poll, step, &window] {
        if (!window.welcomeSheet().isVisible())
            return;
        // Stopped before the step runs, since a step that spins the event loop would otherwise let
        // the next tick start it a second time. deleteLater is used because the timer is still
        // emitting the signal that led here.
        poll->stop();
        poll->deleteLater();
        step(window.welcomeSheet());
    });
    poll->start();
}

// Runs step on the Calendar tab's Add… dialog once it is up.
void whenSourceDialogShown(platform::PreferenceWindowQt& window,
                           std::function<void(platform::CalendarSourceDialogQt&)> step) {
    // The same polling as for the welcome sheet. Arrange it before clicking Add… or Change…,
    // because that click comes back only after the dialog has closed. One call serves one opening
    // of the dialog, so each further opening needs a call of its own.
    auto* poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, step, &window] {
        if (!window.sourceDialog().isVisible())
            return;
        // The timer ends before the step, so a step that refuses, corrects and accepts within one
        // opening is not run twice.
        poll->stop();
        poll->deleteLater();
        step(window.sourceDialog());
    });
    poll->start();
}

// The dialog as the user sees it, when screenshots are asked for.
void grabSourceDialog(QWidget& dialog) {
    if (!screenshotFolder().isEmpty())
        dialog.grab().save(screenshotFolder() + QStringLiteral("/calendar-source-refused.png"));
}

// What the Calendar tab shows in the tests and the screenshot.
void fillCalendar(FakePreferenceCalendar& calendar) {
    using Kind = preferences::PreferenceCalendar::SourceKind;
    // The second calendar starts unread so that a test can tick it. The third has the same name as
    // its source, which the list shows as plain "Holidays" and not as "Holidays (Holidays)".
    calendar.calendars = {{"c1", "Work", "Nextcloud", true},
                          {"c2", "Family", "Nextcloud", false},
                          {"c3", "Holidays", "Holidays", true}};
    // The second title carries markup on purpose: the table has to show the tags as typed text.
    calendar.events = {{"Team meeting", "Mon 6/2/2025 09:30 AM"},
                       {"Dentist <b>not bold</b>", "Tue 6/3/2025 02:15 PM"},
                       {"Public holiday", "Thu 6/5/2025 12:00 AM"}};
    // One source of each kind, the last one failing. Tests address these rows by position, so a
    // change of order or number here changes the indexes they use further down.
    calendar.sourceRows = {{"s1", Kind::caldav, "https://cloud.example.org/remote.php/dav", "anna", "",
                            "Read at 9:12 AM, 4 events this week"},
                           {"s2", Kind::subscription, "webcal://example.org/holidays.ics", "", "",
                            "Read at 8:55 AM, 1 event this week"},
                           {"s3", Kind::file, "/home/anna/old.ics", "", "cannot be read", "cannot be read"}};
}

// The fakes are a base class, so they exist before the window and the controller that are built on
// them and outlive both. Members are built in the order they are declared, and destroyed in
// reverse: the controller goes before the window it refers to.
class PreferenceWindowQtTest : public ::testing::Test, protected PreferenceFakes {
protected:
    // Runs before the members are destroyed, so the window is hidden while its controller is still
    // there, even when a failed assertion left it open.
    ~PreferenceWindowQtTest() override { window.hide(); }

    // The window shown, its welcome sheet closed with its button.
    Ui::PreferenceWindowCalendar& open() {
        // A test puts its settings, stored password and calendar or sync state into the fakes
        // before calling open(), as the fields are filled on the way. The closing of the sheet is
        // arranged before showTheWindow(), which would otherwise wait for a user.
        controller.init();
        credentials.answer();
        whenWelcomeShown(window, [](platform::WelcomeSheetQt& sheet) { sheet.closeButton()->click(); });
        controller.showTheWindow();
        return window.ui();
    }

    // The comma expression creates the application for its side effect and keeps just the true. It
    // has to stay above the window, because Qt cannot construct a widget without an application.
    bool application_ = (qtApplication(), true); // before any widget
    platform::PreferenceWindowQt window{log};
    preferences::PreferenceWindowController controller{services(), window};
};

// Goes both ways in one pass: stored settings into the widgets first, then edited widgets back
// into the settings through OK.
TEST_F(PreferenceWindowQtTest, ShowsTheSettingsAndStoresWhatIsTyped) {
    prefs.set("authenticationAD", std::int64_t{3});
    prefs.set("clockoption", std::int64_t{2});
    prefs.set("smtpServerNameAD", "smtp.example.org");
    credentials.stored = "secret";
    auto& ui = open();
    EXPECT_TRUE(window.isVisible());
    // The stored number is the position in the popup, so 3 shows CRAM-MD5, and choosing position 2
    // below stores 2. Removing the separator would shift what the stored numbers mean.
    EXPECT_EQ(ui.authPopup->currentText(), QStringLiteral("CRAM-MD5"));
    EXPECT_EQ(ui.authPopup->count(), 4); // a separator keeps PLAIN and CRAM-MD5 at 2 and 3
    EXPECT_TRUE(ui.clockIcon2->isChecked());
    EXPECT_EQ(ui.smtpServerNameField->text(), QStringLiteral("smtp.example.org"));
    EXPECT_EQ(ui.password->text(), QStringLiteral("secret"));
    EXPECT_EQ(ui.password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui.m_versionInfoField->text(), QStringLiteral("Dorvane 1.4"));
    EXPECT_TRUE(ui.importEventsButton->isEnabled());
    EXPECT_FALSE(ui.useiCloudSwitch->isEnabled());

    // The blanks at both ends are deliberate: the address is stored without them.
    ui.emailField->setText(QStringLiteral(" me@example.org "));
    ui.phoneBox->setCurrentText(QStringLiteral("vtext.com (Verizon)"));
    ui.authPopup->setCurrentIndex(2);
    ui.clockIcon4->click();
    ui.useHotKeysBox->click();
    // The click saves and closes before it returns, so the settings can be checked straight away
    // without running the event loop.
    ui.okButton->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prefs.stringValue("email"), "me@example.org");
    EXPECT_EQ(prefs.stringValue("phoneBox"), "vtext.com (Verizon)");
    EXPECT_EQ(prefs.integerValue("authenticationAD"), 2);
    EXPECT_EQ(prefs.integerValue("clockoption"), 4);
    // This test never types a port, so this is the value that holds when the user leaves the field
    // alone.
    EXPECT_EQ(prefs.integerValue("serverPortAD"), 587);
    EXPECT_TRUE(prefs.boolValue("useGlobalHotKeys"));
    EXPECT_EQ(notices.posted.front(), "ChangeClockIcon 4");
}

// A refused value must stop the whole closing: the user is told, the window stays, and the tab
// with the wrong field comes to the front.
TEST_F(PreferenceWindowQtTest, ABadPortKeepsTheWindowOpenOnTheMailServerTab) {
    auto& ui = open();
    // Just a number that is too large: ports end at 65535.
    ui.serverPortField->setText(QStringLiteral("70000"));
    // The answer is queued before the click, because the question is asked and answered while the
    // click is still being handled.
    dialogs.answerNext(services::Button::Default);
    ui.okButton->click();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Port Not Valid");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ui.theView->currentWidget(), ui.mailServerTab);
    // Looks at what was really written and not at the value read back, which could be a default:
    // the refused port left no entry.
    EXPECT_FALSE(prefs.stored.find("serverPortAD"));
}

// Walks the tabs with the shortcuts, starting from a widget outside the tab pages and then from
// one inside, since the two reach the window's key handling by different ways.
TEST_F(PreferenceWindowQtTest, TheKeyboardTurnsTheTabsFromAnywhereInTheWindow) {
    auto& ui = open();
    // Offscreen, no window manager hands the activation back once the welcome sheet has gone.
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    ui.theView->setCurrentWidget(ui.remindersTab);
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* expected;
    };
    // From the OK button, outside the tabs, and from a text field inside one; wrapping at both ends.
    for (QWidget* focus : {static_cast<QWidget*>(ui.okButton), static_cast<QWidget*>(ui.emailField)}) {
        ui.theView->setCurrentWidget(ui.remindersTab);
        // Each press starts where the one before ended. From Reminders the way goes to Mail
        // Server, Display, back to Mail Server and to Reminders; one more step back wraps to
        // General, the last tab, and a step forward wraps to Reminders again. Shift+Tab is sent
        // both as Backtab and as Tab with Shift, as both forms have to work.
        const Press presses[] = {
            {Qt::Key_Tab, Qt::ControlModifier, ui.mailServerTab},
            {Qt::Key_PageDown, Qt::ControlModifier, ui.displayTab},
            {Qt::Key_PageUp, Qt::ControlModifier, ui.mailServerTab},
            {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, ui.remindersTab},
            {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, ui.generalTab},
            {Qt::Key_Tab, Qt::ControlModifier, ui.remindersTab},
        };
        for (const Press& press : presses) {
            ui.theView->setFocus(); // leave the page the text field is on, when it was left
            // A field on a page that is not in front cannot take the focus. For those presses the
            // focus stays on the tab view, and the key is sent from there.
            if (focus->isVisible())
                focus->setFocus();
            QTest::keyClick(QApplication::focusWidget(), press.key, press.modifiers);
            EXPECT_EQ(ui.theView->currentWidget(), press.expected)
                << focus->objectName().toStdString() << ": key " << press.key << " to "
                << press.expected->objectName().toStdString();
        }
    }
    // Each tab's Alt+letter opens it.
    ui.okButton->setFocus();
    // The letter comes from the title itself, so a renamed tab is still covered as long as it has
    // a mnemonic. A title "&Sound", for instance, gives at = 0 and the key s.
    QTabBar* bar = ui.theView->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        const QString title = bar->tabText(i);
        const auto at = title.indexOf(QLatin1Char('&'));
        ASSERT_GE(at, 0) << title.toStdString() << " has no Alt+letter";
        // Starts from the following tab, so the shortcut has to move something to pass. The
        // remainder takes the last tab round to the first: with eight tabs, i = 7 starts from 0.
        ui.theView->setCurrentIndex((i + 1) % bar->count());
        QTest::keyClick(QApplication::focusWidget(), title.at(at + 1).toLower().toLatin1(), Qt::AltModifier);
        EXPECT_EQ(ui.theView->currentIndex(), i) << title.toStdString();
    }
}

// Closing by the program must differ from the close box: it drops the edits and skips the checks
// that could hold it up with a question.
TEST_F(PreferenceWindowQtTest, QuittingClosesTheWindowAndItsSheetWithoutSavingOrAsking) {
    // open() is not used here because it would close the sheet with its button, and this test
    // needs the sheet still up when the window is told to close.
    controller.init();
    bool sheetWasUp = false;
    whenWelcomeShown(window, [&](platform::WelcomeSheetQt&) {
        sheetWasUp = true;
        window.ui().emailField->setText(QStringLiteral("half typed"));
        // With both boxes off the close box would refuse and ask, as the next test shows. This
        // makes the empty list of questions below mean something.
        window.ui().useCountdown->setChecked(false);
        window.ui().useAbsolute->setChecked(false);
        // What quitting does: close every window, the sheet first.
        EXPECT_TRUE(window.welcomeSheet().close());
        EXPECT_TRUE(window.close());
    });
    controller.showTheWindow(); // returns once the sheet has gone
    EXPECT_TRUE(sheetWasUp);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(prefs.stringValue("email"), "");
}

// Three ways out of the window: Escape leaves without saving, the close box refuses while the
// settings are invalid, and then it saves and closes once they are valid.
TEST_F(PreferenceWindowQtTest, TheCloseBoxSavesAndEscapeCancels) {
    auto& ui = open();
    ui.emailField->setText(QStringLiteral("typed@example.org"));
    // Sent straight to the window, so the result does not depend on which field has the focus.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prefs.stringValue("email"), "");

    // No step for the welcome sheet is arranged this time, so the test counts on the second
    // showing putting up no sheet.
    controller.showTheWindow();
    // Escape kept the text out of the settings but did not clear the field: what was typed is
    // still there when the window comes back.
    EXPECT_EQ(ui.emailField->text(), QStringLiteral("typed@example.org"));
    ui.useAbsolute->setChecked(false);
    ui.useCountdown->setChecked(false);
    dialogs.answerNext(services::Button::Default);
    // The result tells whether the window may close. A refusal also brings the tab with the two
    // boxes to the front.
    EXPECT_FALSE(window.closeBoxPressed()); // nothing to show in the menu: the window stays
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ui.theView->currentWidget(), ui.displayTab);
    ui.useCountdown->setChecked(true);
    EXPECT_TRUE(window.closeBoxPressed());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(prefs.stringValue("email"), "typed@example.org");
}

// The list buttons work on the current row and write to the settings at once; OK is never pressed
// here.
TEST_F(PreferenceWindowQtTest, TheQuickRemindButtonsEditTheList) {
    auto& ui = open();
    ui.hoursField->setText(QStringLiteral("1"));
    ui.minutesField->setText(QStringLiteral("30"));
    ui.addToMenuButton->click();
    // Nine default entries and the new one, which lands at the end as row 9. Its text ends in a
    // blank, which the comparison includes.
    ASSERT_EQ(ui.reminderMenuTable->count(), 10);
    EXPECT_EQ(ui.reminderMenuTable->item(9)->text(), QStringLiteral("1 Hour 30 Minutes "));
    // The new entry is already the current row, so it moves from 9 to 8 and the selection goes
    // with it. Delete then takes away that same entry and leaves the nine defaults.
    ui.moveUpButton->click();
    EXPECT_EQ(ui.reminderMenuTable->item(8)->text(), QStringLiteral("1 Hour 30 Minutes "));
    EXPECT_EQ(ui.reminderMenuTable->currentRow(), 8);
    ui.deleteButton->click();
    EXPECT_EQ(prefs.arrayValue("quickRemindMenuArray").size(), 9u);
    ui.defaultOrderButton->click();
    EXPECT_EQ(prefs.arrayValue("quickRemindMenuArray"), store::defaultQuickRemindMenu());
}

TEST_F(PreferenceWindowQtTest, ChoosingASoundPlaysItAndTheRateReachesTheBeat) {
    auto& ui = open();
    ui.reminderSoundPopUpButton->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it by hand. Without it nothing would be played or stored.
    emit ui.reminderSoundPopUpButton->activated(1);
    EXPECT_EQ(sound.playedNames(), std::vector<std::string>{"soft_chime.wav"});
    EXPECT_EQ(prefs.stringValue("selectedSoundFilename"), "soft_chime.wav");
    ui.rate2->click();
    EXPECT_EQ(mail.rates.back(), 2);
    ui.content1->click();
    EXPECT_EQ(prefs.integerValue("contentTypeIndex"), 1);
    ui.sendTestMailButton->click();
    ui.meButton->click();
    EXPECT_EQ(mail.calls, (std::vector<std::string>{"mail", "me"}));
}

// The box asks whether to show the window at login while the setting says whether to hide it, so
// unticking the box stores true.
TEST_F(PreferenceWindowQtTest, TheWelcomeSheetsBoxAndItsWebsiteButton) {
    controller.init();
    whenWelcomeShown(window, [](platform::WelcomeSheetQt& sheet) {
        EXPECT_TRUE(sheet.showAtLoginBox()->isChecked());
        sheet.showAtLoginBox()->click();
        // This button also closes the sheet. Nothing else in the step does, and showTheWindow()
        // would not return otherwise.
        sheet.websiteButton()->click();
    });
    controller.showTheWindow(); // returns once the sheet has closed
    EXPECT_TRUE(prefs.boolValue(store::kHidePreferencesAtLogin));
    EXPECT_EQ(workspace.calls.back(), "openURL https://example.org/");
    EXPECT_FALSE(window.welcomeSheet().isVisible());
    EXPECT_TRUE(window.isVisible());
}

// One long session on the tab, in which each part builds on the rows the part before left. Rows
// are added at the end and removed at the front, so follow the count before changing a step.
TEST_F(PreferenceWindowQtTest, TheCalendarTabShowsTheImportAndItsSources) {
    fillCalendar(calendar);
    auto& ui = open();
    ui.theView->setCurrentWidget(ui.calendarTab);
    QListWidget* calendars = window.calendarsList();
    ASSERT_EQ(calendars->count(), 3);
    EXPECT_EQ(calendars->item(0)->text(), QStringLiteral("Work (Nextcloud)"));
    EXPECT_EQ(calendars->item(2)->text(), QStringLiteral("Holidays"));
    EXPECT_EQ(calendars->item(1)->checkState(), Qt::Unchecked);
    // The change reaches the calendar side directly, without OK or Apply.
    calendars->item(1)->setCheckState(Qt::Checked); // as a click on its box does
    EXPECT_TRUE(calendar.calendars[1].read);

    ASSERT_EQ(ui.eventsTable->rowCount(), 3);
    EXPECT_EQ(ui.eventsTable->item(1, 0)->text(), QStringLiteral("Dentist <b>not bold</b>"));
    EXPECT_EQ(ui.eventsTable->item(1, 1)->text(), QStringLiteral("Tue 6/3/2025 02:15 PM"));
    QTreeWidget* sources = window.sourcesList();
    ASSERT_EQ(sources->topLevelItemCount(), 3);
    EXPECT_EQ(sources->topLevelItem(0)->text(1), QStringLiteral("Read at 9:12 AM, 4 events this week"));
    EXPECT_EQ(sources->topLevelItem(2)->text(1), QStringLiteral("cannot be read"));

    // The import button: the summary as the window's sheet once the sources answered.
    ui.importEventsButton->click();
    // The click only starts the import; the summary comes when finishImports() reports back.
    // Queuing the answer between the two is therefore early enough.
    dialogs.answerNext(services::Button::Default);
    calendar.finishImports("3 events imported.");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "Import processed.");
    ui.importEventsBox->click();
    EXPECT_TRUE(calendar.enabled);

    // Add… a CalDAV account: the password goes to the credential store, never to the settings.
    whenSourceDialogShown(window, [](platform::CalendarSourceDialogQt& dialog) {
        // Position 2 is the CalDAV account with its user and password, position 1 the subscription
        // with a single address. The blanks around the account address below must not reach the
        // stored source.
        dialog.kindBox()->setCurrentIndex(2);
        dialog.accountField()->setText(QStringLiteral(" https://dav.example.org/ "));
        dialog.userField()->setText(QStringLiteral("bob"));
        dialog.passwordField()->setText(QStringLiteral("bobs-Secret"));
        EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
    });
    window.addSourceButton()->click();
    ASSERT_EQ(calendar.sourceRows.size(), 4u);
    EXPECT_EQ(calendar.sourceRows[3].location, "https://dav.example.org/");
    EXPECT_EQ(calendar.sourceRows[3].user, "bob");
    EXPECT_EQ(sources->topLevelItemCount(), 4);
    // The write to the credential store is still waiting until the fake answers, so the secret can
    // be looked up only after this. Its name is "caldav:" followed by the identifier of the new
    // source.
    credentials.answer();
    EXPECT_EQ(credentials.secrets["caldav:source-1"], "bobs-Secret");
    // The same dialog object serves later openings, so a password left in its field would turn up
    // in the next one.
    EXPECT_TRUE(window.sourceDialog().passwordField()->text().isEmpty());

    // A cancelled dialog adds nothing; an address that is none is refused inside the dialog, which stays
    // open with what was typed until the user corrects it.
    whenSourceDialogShown(window, [](platform::CalendarSourceDialogQt& dialog) { dialog.reject(); });
    window.addSourceButton()->click();
    EXPECT_EQ(calendar.sourceRows.size(), 4u);
    // One opening covers both tries: the first OK is refused and leaves the dialog up, the second
    // is accepted and lets the click on Add… return.
    whenSourceDialogShown(window, [&](platform::CalendarSourceDialogQt& dialog) {
        dialog.kindBox()->setCurrentIndex(1);
        dialog.addressField()->setText(QStringLiteral("ftp://example.org/<b>cal</b>.ics"));
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.problemLabel()->isVisible());
        EXPECT_TRUE(dialog.problemLabel()->text().startsWith(
            QStringLiteral("\"ftp://example.org/<b>cal</b>.ics\" is not a calendar address.")));
        // The message quotes what the user typed, so it has to be plain text or the tags in the
        // address would be taken as formatting.
        EXPECT_EQ(dialog.problemLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialog.addressField()->text(), QStringLiteral("ftp://example.org/<b>cal</b>.ics"));
        EXPECT_EQ(dialog.focusWidget(), dialog.addressField());
        grabSourceDialog(dialog);
        dialog.addressField()->setText(QStringLiteral("https://example.org/cal.ics"));
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
    });
    window.addSourceButton()->click();
    // The one question counted here is the import summary from above.
    EXPECT_TRUE(dialogs.asked.size() == 1u) << "no sheet for a refused source";
    ASSERT_EQ(calendar.sourceRows.size(), 5u);
    EXPECT_EQ(calendar.sourceRows[4].location, "https://example.org/cal.ics");
    EXPECT_FALSE(window.sourceDialog().problemLabel()->isVisible()) << "gone for the next source";

    // Remove: only with a source selected.
    EXPECT_FALSE(window.removeSourceButton()->isEnabled());
    // Items are fetched anew from the list for each step, because a change to the sources may
    // rebuild the rows. The removed row is the first, which makes s2 the new first and moves bob's
    // account from 3 to 2.
    sources->setCurrentItem(sources->topLevelItem(0));
    ASSERT_TRUE(window.removeSourceButton()->isEnabled());
    window.removeSourceButton()->click();
    EXPECT_EQ(calendar.sourceRows.size(), 4u);
    EXPECT_EQ(sources->topLevelItemCount(), 4);
    EXPECT_EQ(calendar.sourceRows[0].identifier, "s2");

    // Change…: the dialog opens filled with the selected source, its kind fixed and no password shown.
    sources->clearSelection();
    EXPECT_FALSE(window.editSourceButton()->isEnabled());
    sources->setCurrentItem(sources->topLevelItem(2)); // bob's account
    // Remembered so that the count after Save can show that no new request went to the credential
    // store.
    const auto waiting = credentials.waiting();
    ASSERT_TRUE(window.editSourceButton()->isEnabled());
    whenSourceDialogShown(window, [](platform::CalendarSourceDialogQt& dialog) {
        EXPECT_EQ(dialog.kindBox()->currentIndex(), 2);
        EXPECT_FALSE(dialog.kindBox()->isEnabled());
        EXPECT_EQ(dialog.accountField()->text(), QStringLiteral("https://dav.example.org/"));
        EXPECT_EQ(dialog.userField()->text(), QStringLiteral("bob"));
        // An empty field in this dialog means that the stored password is kept, so the user is not
        // shown one and need not type it again.
        EXPECT_TRUE(dialog.passwordField()->text().isEmpty());
        EXPECT_EQ(dialog.buttons()->button(QDialogButtonBox::Ok)->text(), QStringLiteral("&Save"));
        if (!screenshotFolder().isEmpty())
            dialog.grab().save(screenshotFolder() + QStringLiteral("/calendar-source-edit.png"));
        dialog.userField()->setText(QStringLiteral("robert"));
        dialog.buttons()->button(QDialogButtonBox::Ok)->click();
    });
    window.editSourceButton()->click();
    EXPECT_EQ(calendar.sourceRows[2].user, "robert");
    EXPECT_EQ(credentials.waiting(), waiting) << "no password typed: the stored one stays";
    EXPECT_TRUE(window.sourceDialog().kindBox()->isEnabled()) << "free again for the next Add…";

    // GNOME's calendars: the box is the user's choice.
    EXPECT_FALSE(window.desktopCalendarsBox()->isChecked());
    window.desktopCalendarsBox()->click();
    EXPECT_TRUE(calendar.desktopOn);
}

// The fake is switched off before open(), as the window sets its buttons when it is filled.
TEST_F(PreferenceWindowQtTest, WithoutCalendarImportTheCalendarTabIsDisabled) {
    calendar.usable = false;
    auto& ui = open();
    EXPECT_FALSE(ui.importEventsButton->isEnabled());
    EXPECT_FALSE(ui.importEventsBox->isEnabled());
    EXPECT_FALSE(window.addSourceButton()->isEnabled());
    EXPECT_FALSE(window.removeSourceButton()->isEnabled());
}

// Each of the two kinds of store enables its own fields and disables the other's. Apply hands over
// the choice and so does OK, which also closes the window.
TEST_F(PreferenceWindowQtTest, TheSyncTabChoosesItsStoreAndDrawsTheState) {
    TemporaryFolder folder;
    sync.usable = true;
    sync.state = "red_upload";
    auto& ui = open();
    const auto& store = window.syncStore();
    EXPECT_TRUE(store.folderChoice->isChecked()); // the default
    EXPECT_TRUE(store.folder->isEnabled());
    EXPECT_FALSE(store.address->isEnabled());
    EXPECT_EQ(store.password->echoMode(), QLineEdit::Password);
    // A pixel with some opacity at this spot shows that a picture was drawn there and not just an
    // empty pixmap set. The description gives the state in words for screen readers.
    EXPECT_FALSE(ui.iCloudStatusImageView->pixmap().toImage().pixelColor(24, 8).alpha() == 0);
    EXPECT_EQ(ui.iCloudStatusImageView->accessibleDescription(), QStringLiteral("Uploading failed"));

    store.webdavChoice->click();
    EXPECT_FALSE(store.folder->isEnabled());
    EXPECT_FALSE(store.browse->isEnabled());
    EXPECT_TRUE(store.address->isEnabled());
    store.address->setText(QStringLiteral("https://dav.example.org/files/"));
    store.user->setText(QStringLiteral("anna"));
    store.password->setText(QStringLiteral("s3cret"));
    ui.applyButton->click();
    credentials.answer();
    // The secret is filed under user and address together, so two accounts on one server do not
    // share an entry.
    EXPECT_EQ(credentials.secrets["webdav:anna@https://dav.example.org/files/"], "s3cret");
    ASSERT_EQ(sync.chosen.size(), 1u);
    EXPECT_EQ(sync.chosen[0].kind, preferences::PreferenceSync::StoreKind::webdav);

    // The path is queued before Browse is clicked, as the folder dialog is answered during the
    // click. The folder choice comes first because Browse is disabled while WebDAV is chosen.
    dialogs.chooseNextOpenPath(folder.path().string());
    store.folderChoice->click();
    store.browse->click();
    EXPECT_EQ(store.folder->text(), QString::fromStdString(folder.path().string()));
    ui.okButton->click();
    ASSERT_EQ(sync.chosen.size(), 2u);
    EXPECT_EQ(sync.chosen[1].folder, folder.path().string());
    EXPECT_FALSE(window.isVisible());

    // Every state has its picture.
    for (const char* state : {"none", "green", "yellow", "yellow_upload", "yellow_merge", "yellow_download",
                              "red", "red_upload", "red_download"}) {
        SCOPED_TRACE(state);
        controller.iCloudStateChanged(state);
        EXPECT_FALSE(ui.iCloudStatusImageView->pixmap().isNull());
        EXPECT_FALSE(ui.iCloudStatusImageView->accessibleDescription().isEmpty());
    }
}

// The button only posts a notice; comparing the whole list also shows that opening the window
// posted nothing.
TEST_F(PreferenceWindowQtTest, TheGeneralTabImportsMacPreferences) {
    open();
    window.importMacPreferencesButton()->click();
    EXPECT_EQ(notices.posted, std::vector<std::string>{"importMacPreferences"});
}

TEST_F(PreferenceWindowQtTest, ScreenshotsOfEveryTab) {
    const QString folder = screenshotFolder();
    // Leaves before any setup, so an ordinary run neither opens the window nor writes files.
    if (folder.isEmpty())
        GTEST_SKIP() << "DORVANE_SCREENSHOTS not set";
    prefs.set("email", "me@example.org");
    prefs.set("sms", "5551234");
    prefs.set("phoneBox", "vtext.com (Verizon)");
    prefs.set("sendEmail", true);
    prefs.set("emailAddressAD", "me@example.org");
    prefs.set("smtpServerNameAD", "smtp.example.org");
    prefs.set("serverPortAD", std::int64_t{587});
    prefs.set("authenticationAD", std::int64_t{2});
    prefs.set("usernameAD", "me");
    credentials.stored = "secret";
    sync.usable = true;
    sync.on = true;
    sync.status = "Connected to the sync folder";
    sync.usableText = "The sync folder is available, so you can store your reminders in the sync folder.";
    sync.state = "green";
    sync.stored.folder = "/home/anna/Sync/Dorvane";
    fillCalendar(calendar);
    calendar.enabled = true;
    prefs.set("importEventsFromCalendar", true);
    auto& ui = open();
    const QString suffix =
        qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2") ? QStringLiteral("-200") : QString();
    // Matched to the tabs by position: a tab added or moved needs the same change here, or the
    // pictures get the wrong names.
    const char* names[] = {"reminders", "mail-server", "display", "tasks",
                           "sound",     "calendar",    "sync",    "general"};
    for (int i = 0; i < ui.theView->count(); ++i) {
        ui.theView->setCurrentIndex(i);
        // Lets pending layout and state changes of the new page happen before it is painted into
        // the picture.
        QApplication::processEvents();
        window.grab().save(folder +
                           QStringLiteral("/preferences-%1%2.png").arg(QLatin1String(names[i]), suffix));
    }
    // The Sync tab with a WebDAV server chosen, while an upload runs.
    ui.theView->setCurrentWidget(ui.syncTab);
    window.syncStore().webdavChoice->click();
    window.syncStore().address->setText(
        QStringLiteral("https://cloud.example.org/remote.php/dav/files/anna/"));
    window.syncStore().user->setText(QStringLiteral("anna"));
    window.syncStore().password->setText(QStringLiteral("secret"));
    sync.status = "Connected to cloud.example.org";
    sync.usableText = "cloud.example.org is available, so you can store your reminders in cloud.example.org.";
    // The texts changed in the fake reach the window only when the controller is told to read them
    // again.
    controller.setStatusText();
    controller.iCloudStateChanged("yellow_upload");
    QApplication::processEvents();
    window.grab().save(folder + QStringLiteral("/preferences-sync-webdav%1.png").arg(suffix));
    window.welcomeSheet().adjustSize();
    window.welcomeSheet().grab().save(folder + QStringLiteral("/preferences-welcome%1.png").arg(suffix));
    // The dark pictures are taken at normal scale only. Nothing has been changed in the
    // application yet, so there is nothing to put back.
    if (!suffix.isEmpty())
        return;
    // Under a dark palette, with the style a dark desktop theme would bring.
    const QPalette before = QApplication::palette();
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QPalette dark = fusion->standardPalette();
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(61, 142, 230));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    // These come after the plain calls on purpose: setColor without a group sets the colour for
    // all groups and would overwrite the disabled greys.
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    // The style goes first because changing it makes Qt reset the palette. The application takes
    // ownership of the style object, so it is not deleted here.
    QApplication::setStyle(fusion);
    QApplication::setPalette(dark);
    for (int i : {1, 2}) {
        ui.theView->setCurrentIndex(i);
        QApplication::processEvents();
        window.grab().save(folder + QStringLiteral("/preferences-%1-dark.png").arg(QLatin1String(names[i])));
    }
    // The application outlives this test, so the dark colours would otherwise carry over to the
    // tests that follow.
    QApplication::setPalette(before);
}

} // namespace
