// Every window of Dorvane, walked offscreen: each control that can take the keyboard focus has a name
// that a screen reader (AT-SPI, through Qt's accessibility) says, the keyboard reaches every one, and
// no two controls of a window answer the same Alt+letter.

#include "AccessibilityChecks.h"
#include "AlertManagerFakes.h"
#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "RecordingSound.h"
#include "RecordingWorkspace.h"
#include "ScriptedDialogs.h"
#include "alerts/AlertManager.h"
#include "platform/qt/windows/AboutDialogQt.h"
#include "platform/qt/windows/AlertPanelQt.h"
#include "platform/qt/windows/AlertWindowQt.h"
#include "platform/qt/windows/AlertWindowQtFactory.h"
#include "platform/qt/windows/CalendarSourceDialogQt.h"
#include "platform/qt/windows/DialogsQt.h"
#include "platform/qt/windows/ImageCodecQt.h"
#include "platform/qt/windows/OptionWindowQt.h"
#include "platform/qt/windows/PreferenceWindowQt.h"
#include "platform/qt/windows/PrintWindowQt.h"
#include "platform/qt/windows/PrinterQt.h"
#include "platform/qt/windows/ReminderWindowQt.h"
#include "platform/qt/windows/TaskWindowQt.h"
#include "platform/qt/windows/WelcomeSheetQt.h"
#include "platform/services/Printer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QPrintPreviewDialog>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace testing_support;
using namespace accessibility_checks;

// Prints nothing and reports failure, which is enough here because the print window is only looked
// at and no printing is asked for.
class NoPrinter : public services::Printer {
public:
    bool print(const richtext::AttributedString&) override { return false; }
    void preview(const richtext::AttributedString&) override {}
    void pageSetup() override {}
};

// Ignores the notice that a print window is done, as the test itself owns the window and its
// controller.
class NoHost : public print::PrintWindowHost {
public:
    void removePrintWindow(const print::PrintWindowController&) override {}
};

// The editor is walked once in each layout, because a date picker and a plain date field bring
// different controls to name. The log and codec are declared before the windows that use them and
// so outlive them.
TEST(Accessibility, EveryEditorWindowNamesItsControls) {
    qtApplication();
    RecordingLog log;
    platform::ImageCodecQt codec;
    platform::ReminderWindowQt editor(editor::ReminderLayout::datePicker, codec, log);
    expectEveryControlNamed(editor, "editor");
    platform::ReminderWindowQt editorS(editor::ReminderLayout::textField, codec, log);
    expectEveryControlNamed(editorS, "editor with a date field");
    platform::OptionWindowQt options(log);
    expectEveryControlNamed(options, "repeat options");
    platform::TaskWindowQt tasks(log);
    expectEveryControlNamed(tasks, "task chooser");
}

TEST(Accessibility, ThePreferencesWindowAndItsWelcomeSheetNameTheirControls) {
    qtApplication();
    RecordingLog log;
    platform::PreferenceWindowQt window(log);
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("theView"));
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) { // only the open tab's controls answer their Alt+letters
        tabs->setCurrentIndex(i);
        // The tab's title goes into the failure message without its mnemonic mark, so a message
        // names the tab as the user sees it.
        const std::string what =
            "preferences, tab " + tabs->tabText(i).remove(QLatin1Char('&')).toStdString();
        expectEveryControlNamed(window, what.c_str());
    }
    // The sheet and the dialog are reached through the preferences window, but walked as windows
    // of their own.
    expectEveryControlNamed(window.welcomeSheet(), "welcome sheet");
    expectEveryControlNamed(window.sourceDialog(), "calendar source dialog");
}

// Each tab of the preferences is focused exactly while the tab bar holds the focus and it is the open
// tab; a tab left behind, or a tab bar left for a field, says so to the screen reader.
TEST(Accessibility, OnlyTheOpenTabOfAFocusedTabBarIsFocused) {
    qtApplication();
    RecordingLog log;
    platform::PreferenceWindowQt window(log);
    window.show();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("theView"));
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(face, nullptr);
    // Gathers the name of every tab that claims the focus, so a wrong second one appears in the
    // result, as in "first, second", instead of being hidden by the first match.
    const auto focusedTabs = [&] {
        QStringList focused;
        for (int i = 0; i < face->childCount(); ++i)
            if (QAccessibleInterface* tab = face->child(i); tab && tab->state().focused)
                focused << tab->text(QAccessible::Name);
        return focused.join(QStringLiteral(", ")).toStdString();
    };
    // A widget has the keyboard focus only while its window is active, so the window is activated
    // before the tab bar asks for the focus.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    bar->setFocus();
    // Other platforms, such as offscreen, may not activate the window, so the focus is demanded
    // only on xcb.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_TRUE(bar->hasFocus()) << "on a real display the tab bar takes the focus";
    }
    // Two switches in a row leave tab 1 behind after it was open, which would show if it still
    // claimed the focus.
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(2);
    // If the bar didn't get the focus, no tab may claim it, so the expected text is then empty.
    EXPECT_EQ(focusedTabs(), bar->hasFocus()
                                 ? QString(tabs->tabText(2)).remove(QLatin1Char('&')).toStdString()
                                 : std::string());
    window.findChild<QWidget*>(QStringLiteral("okButton"))->setFocus();
    EXPECT_EQ(focusedTabs(), "") << "the focus is on OK";
    window.hide();
}

// Opens an alert and an error panel through the manager, as their views come from its factory, and
// builds the other windows directly. What an alert tells a screen reader is checked too, beyond
// the names of its controls.
TEST(Accessibility, AlertsQuestionsAndThePrintWindowNameTheirControls) {
    qtApplication();
    testing_support::AlertManagerFakes fakes;
    RecordingLog& log = fakes.log;
    platform::AlertWindowQtFactory views;
    alerts::AlertManager manager{fakes.services(views, {"UTC", "en_US"})};
    manager.openAlert({"Water the plants\nand the herbs", {}, plist::Date{0}, true, true, true, "", "u1"});
    // The cast to a reference throws if the view is no widget, so the test fails here and doesn't
    // go on with a null pointer.
    auto& alert = dynamic_cast<QWidget&>(*manager.alertWindows().back()->view());
    expectEveryControlNamed(alert, "alert window");
    // Announced as an alert: what is due, and when.
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(&alert);
    ASSERT_NE(announced, nullptr);
    EXPECT_EQ(announced->role(), QAccessible::AlertMessage);
    // The reminder's line break becomes a space, so the name is read as one sentence.
    EXPECT_EQ(announced->text(QAccessible::Name), QStringLiteral("Water the plants and the herbs"));
    const QString when = alert.findChild<QLabel*>(QStringLiteral("dateField"))->text();
    // Every string contains the empty one, so without this the check of the description would pass
    // even with no date shown.
    ASSERT_FALSE(when.isEmpty());
    EXPECT_TRUE(announced->text(QAccessible::Description).contains(when))
        << announced->text(QAccessible::Description).toStdString();
    manager.openErrorPanel("Could not send");
    expectEveryControlNamed(dynamic_cast<QWidget&>(*manager.alertPanelWindows().back()->view()),
                            "error panel");
    // The manager still owns these windows; they are hidden so that none stays open during the
    // rest of the test.
    for (auto& alert : manager.alertWindows())
        dynamic_cast<QWidget&>(*alert->view()).hide();
    for (auto& panel : manager.alertPanelWindows())
        dynamic_cast<QWidget&>(*panel->view()).hide();

    // The box is built but not run, so the test doesn't wait for an answer.
    const auto question = platform::DialogsQt::questionBox({"Delete?", "Really?", "No", "Yes"});
    expectEveryControlNamed(*question, "question");
    // The callback for Help can be empty because its button is not clicked here.
    platform::AboutDialogQt about(QStringLiteral("1.0"), QStringLiteral("https://example.org/"), {});
    expectEveryControlNamed(about, "About box");
    platform::HelpWindowQt help;
    expectEveryControlNamed(help, "help window");

    NoPrinter printer;
    NoHost host;
    // The printer and host are made first because the controller refers to them, and the print
    // window in turn needs the controller.
    print::PrintWindowController controller(std::string("Reminders"), host, printer, log);
    platform::PrintWindowQt print(controller);
    expectEveryControlNamed(print, "print window");

    QPrinter pdf;
    QPrintPreviewDialog preview(&pdf);
    // Qt builds this dialog and its tool buttons itself, so they get their names in a separate
    // step before they are checked.
    platform::PrinterQt::namePreview(preview);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&preview)->text(QAccessible::Name),
              QStringLiteral("Print Preview"));
    // Joined into one string, a failure lists each control that lacks a name.
    EXPECT_EQ(unnamedControls(preview).join(QStringLiteral(", ")).toStdString(), "") << "print preview";
    // Runs what the alerts left posted on the scheduler while the manager and its views still
    // exist.
    fakes.scheduler.runPosted();
}

} // namespace
