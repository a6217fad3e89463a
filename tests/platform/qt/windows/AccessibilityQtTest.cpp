// Every window of Dorvane, walked offscreen: each control that can take the keyboard focus has a name
// that a screen reader (AT-SPI, through Qt's accessibility) says, the keyboard reaches every one, and
// no two controls of a window answer the same Alt+letter.

#include "ManualScheduler.h"
#include "MemoryPreferencesStore.h"
#include "AlertManagerFakes.h"
#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "RecordingSound.h"
#include "RecordingWorkspace.h"
#include "ScriptedDialogs.h"
#include "alerts/AlertManager.h"
#include "platform/qt/system/PrinterQt.h"
#include "platform/qt/windows/AboutDialogQt.h"
#include "platform/qt/windows/AlertPanelQt.h"
#include "platform/qt/windows/AlertWindowQt.h"
#include "platform/qt/windows/AlertWindowQtFactory.h"
#include "platform/qt/windows/DialogsQt.h"
#include "platform/qt/windows/ImageCodecQt.h"
#include "platform/qt/windows/OptionWindowQt.h"
#include "platform/qt/windows/PreferenceWindowQt.h"
#include "platform/qt/windows/PrintWindowQt.h"
#include "platform/qt/windows/ReminderWindowQt.h"
#include "platform/qt/windows/TaskWindowQt.h"
#include "platform/qt/windows/WelcomeSheetQt.h"
#include "platform/services/Printer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QMap>
#include <QPrintPreviewDialog>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// The controls a user can reach with the keyboard whose accessible name is empty. Qt's own inner
// parts (a spin box's text, a calendar's grid) speak through their outer control and are left out.
QStringList unnamedControls(QWidget& window) {
    QStringList unnamed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (widget->window() != &window)
            continue; // a window of its own, walked on its own
        const QWidget* outer = widget->parentWidget();
        if (outer && outer->focusProxy() == widget)
            continue; // the editable part of a combo box or a date field
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        const QString name = face ? face->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                                     QLatin1String(widget->metaObject()->className()));
    }
    return unnamed;
}

// Focusable controls left out of the keyboard's round: those never met going forward from the first.
QStringList unreachableControls(QWidget& window) {
    QList<QWidget*> focusable;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->focusPolicy() & Qt::TabFocus && widget->window() == &window &&
            !widget->objectName().startsWith(QLatin1String("qt_")) &&
            !(widget->parentWidget() && widget->parentWidget()->focusProxy() == widget))
            focusable << widget;
    QSet<QWidget*> met;
    QWidget* at = &window;
    for (int step = 0; step < 10000; ++step) {
        at = at->nextInFocusChain();
        if (at == &window)
            break;
        met.insert(at);
    }
    QStringList missing;
    for (QWidget* widget : focusable)
        if (!met.contains(widget))
            missing << widget->objectName();
    return missing;
}

// The Alt+letters that more than one shown control of the window answers to, with those controls.
QStringList sharedMnemonics(QWidget& window) {
    QMap<QChar, QStringList> owners;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !widget->isVisibleTo(&window))
            continue;
        const auto own = [&owners](QString text, const QString& owner) {
            text.replace(QLatin1String("&&"), QString());
            if (const auto at = text.indexOf(QLatin1Char('&')); at >= 0 && at + 1 < text.size())
                owners[text.at(at + 1).toLower()] << owner;
        };
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            own(button->text(), widget->objectName());
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            own(label->text(), widget->objectName());
        else if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i) // every tab's title stays on show, whichever is open
                own(tabs->tabText(i), QStringLiteral("tab ") + QString(tabs->tabText(i)).remove(QLatin1Char('&')));
    }
    QStringList shared;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1)
            shared << QStringLiteral("Alt+%1: %2").arg(it.key().toUpper(), it.value().join(QLatin1Char('/')));
    return shared;
}

void expectEveryControlNamed(QWidget& window, const char* what) {
    EXPECT_EQ(unnamedControls(window).join(QStringLiteral(", ")).toStdString(), "") << what << ": unnamed";
    EXPECT_EQ(unreachableControls(window).join(QStringLiteral(", ")).toStdString(), "")
        << what << ": unreachable";
    EXPECT_EQ(sharedMnemonics(window).join(QStringLiteral(", ")).toStdString(), "") << what;
}

class NoPrinter : public services::Printer {
public:
    bool print(const richtext::AttributedString&) override { return false; }
    void preview(const richtext::AttributedString&) override {}
    void pageSetup() override {}
};

class NoHost : public print::PrintWindowHost {
public:
    void removePrintWindow(const print::PrintWindowController&) override {}
};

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
        const std::string what = "preferences, tab " + tabs->tabText(i).remove(QLatin1Char('&')).toStdString();
        expectEveryControlNamed(window, what.c_str());
    }
    expectEveryControlNamed(window.welcomeSheet(), "welcome sheet");
}

TEST(Accessibility, AlertsQuestionsAndThePrintWindowNameTheirControls) {
    qtApplication();
    testing_support::AlertManagerFakes fakes;
    RecordingLog& log = fakes.log;
    platform::AlertWindowQtFactory views;
    alerts::AlertManager manager{fakes.services(views, {"UTC", "en_US"})};
    manager.openAlert({"Water the plants\nand the herbs", {}, plist::Date{0}, true, true, true, "", "u1"});
    auto& alert = dynamic_cast<QWidget&>(*manager.alertWindows().back()->view());
    expectEveryControlNamed(alert, "alert window");
    // Announced as an alert: what is due, and when.
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(&alert);
    ASSERT_NE(announced, nullptr);
    EXPECT_EQ(announced->role(), QAccessible::AlertMessage);
    EXPECT_EQ(announced->text(QAccessible::Name), QStringLiteral("Water the plants and the herbs"));
    const QString when = alert.findChild<QLabel*>(QStringLiteral("dateField"))->text();
    ASSERT_FALSE(when.isEmpty());
    EXPECT_TRUE(announced->text(QAccessible::Description).contains(when))
        << announced->text(QAccessible::Description).toStdString();
    manager.openErrorPanel("Could not send");
    expectEveryControlNamed(dynamic_cast<QWidget&>(*manager.alertPanelWindows().back()->view()),
                            "error panel");
    for (auto& alert : manager.alertWindows())
        dynamic_cast<QWidget&>(*alert->view()).hide();
    for (auto& panel : manager.alertPanelWindows())
        dynamic_cast<QWidget&>(*panel->view()).hide();

    const auto question = platform::DialogsQt::questionBox({"Delete?", "Really?", "No", "Yes"});
    expectEveryControlNamed(*question, "question");
    platform::AboutDialogQt about(QStringLiteral("1.0"), QStringLiteral("https://example.org/"), {});
    expectEveryControlNamed(about, "About box");
    platform::HelpWindowQt help;
    expectEveryControlNamed(help, "help window");

    NoPrinter printer;
    NoHost host;
    print::PrintWindowController controller(std::string("Reminders"), host, printer, log);
    platform::PrintWindowQt print(controller);
    expectEveryControlNamed(print, "print window");

    QPrinter pdf;
    QPrintPreviewDialog preview(&pdf);
    platform::PrinterQt::namePreview(preview);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&preview)->text(QAccessible::Name),
              QStringLiteral("Print Preview"));
    EXPECT_EQ(unnamedControls(preview).join(QStringLiteral(", ")).toStdString(), "") << "print preview";
    fakes.scheduler.runPosted();
}

} // namespace
