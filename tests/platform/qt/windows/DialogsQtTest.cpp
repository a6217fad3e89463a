/*
 * Checks the message boxes and file panels that ask the user something, both as built and as run.
 * Static builders return a box or panel that is not yet running, so texts, buttons, sizes and
 * filters can be read without a modal loop. The calls that wait for an answer block, so the
 * fixture queues an action first, which then runs inside the modal loop, notes whether the
 * scheduler is paused and presses, accepts or rejects. The last folder used is shared by all
 * instances, as are the home variable and the working folder, so the test that changes them puts
 * them back at its end.
 */
#include "platform/qt/windows/DialogsQt.h"

#include "ManualScheduler.h"
#include "QtTestApplication.h"
#include "TemporaryFolder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using platform::DialogsQt;
using services::Button;
using services::Question;

class DialogsQtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes and file panels are widgets, which a plain core or GUI application cannot
        // show, so the tests are skipped there.
        if (!qobject_cast<QApplication*>(&testing_support::qtApplication()))
            GTEST_SKIP() << "needs a widget application";
    }

    // Once the modal run has started: checks the pause, then acts on the widget that is up.
    template <class Widget> void whenShown(std::function<void(Widget&)> act) {
        // Has to be called before the blocking call: the timer fires only once the modal loop
        // turns, and by then the panel is the active modal widget. The action is captured by value
        // because this function has returned by the time it runs.
        QTimer::singleShot(0, [this, act] {
            auto* widget = qobject_cast<Widget*>(QApplication::activeModalWidget());
            // Read before the action, which usually ends the modal run and with it the pause.
            pausedWhileShown = scheduler.paused();
            if (widget)
                return act(*widget);
            ADD_FAILURE() << "not the expected panel";
            // With the wrong panel up nobody would answer it, and the blocking call would hang the
            // whole run, so it is rejected after the failure is noted.
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
    }

    // Each of the next three is built from the one before, so the order has to stay.
    testing_support::ManualClock clock;
    testing_support::ManualScheduler scheduler{clock};
    DialogsQt dialogs{scheduler};
    // Written by the timer in whenShown(). A test that asks several times resets it in between, or
    // an old true would pass for a new one.
    bool pausedWhileShown = false;
};

// The names used are defaultButton, alternateButton and cancelButton. The result is null when the
// box has no such button.
QAbstractButton* buttonNamed(QMessageBox& box, const char* name) {
    return box.findChild<QAbstractButton*>(QString::fromLatin1(name));
}

TEST_F(DialogsQtTest, AQuestionShowsItsTextsLiterallyWithItsButtons) {
    // Holds what a careless path would change: tags that could be drawn as markup, and %@ and %s
    // that a formatting call would replace.
    const Question question{"Delete <b>this</b>?", "Text with %@ and %s and <i>markup</i>\nand a line", "Yes",
                            "No"};
    const auto box = DialogsQt::questionBox(question);
    EXPECT_EQ(box->text().toStdString(), question.title);
    EXPECT_EQ(box->informativeText().toStdString(), question.message);
    // Covers the labels that Qt makes inside the box too; one left to guess its format would
    // render the tags.
    for (const auto* label : box->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    ASSERT_EQ(box->buttons().size(), 2);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), "&Yes"); // Alt+Y

    ASSERT_NE(buttonNamed(*box, "alternateButton"), nullptr);
    EXPECT_EQ(buttonNamed(*box, "alternateButton")->text(), "&No");
}

// With practically no limit on the width the text needs one line, so an equal height means that it
// was not wrapped. This works for text without line breaks of its own.
bool onOneLine(const QLabel& label) {
    return label.height() == label.heightForWidth(QWIDGETSIZE_MAX);
}

TEST_F(DialogsQtTest, AShortSentenceStaysOnOneLineAndALongTextWrapsAtAReadableWidth) {
    const auto shortBox = DialogsQt::questionBox(
        {"Delete?", "Are you sure you want to delete this reminder from the queue?", "Yes", "No"});
    // The labels get their real sizes when the box is shown and laid out; before that the heights
    // measured below would mean nothing.
    shortBox->show();
    // An object name set by Qt itself, not by this program, so the null check that follows matters
    // if Qt renames it.
    const auto* message = shortBox->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(onOneLine(*message)) << message->width();
    // A picture is saved only when the variable names a folder; no check depends on it.
    if (const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOT_DIR"); !folder.isEmpty())
        shortBox->grab().save(folder + QLatin1String("/question.png"));

    std::string paragraph;
    // Twelve times 72 characters make 864; at no more than 75 average characters a line that is
    // about twelve lines, well over the four asked for below.
    for (int i = 0; i < 12; ++i)
        paragraph += "Every sentence of this long message makes the box no wider than a page. ";
    const auto longBox = DialogsQt::questionBox({"Notice", paragraph, "OK", ""});
    longBox->show();
    const auto* wrapped = longBox->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(wrapped, nullptr);
    EXPECT_GT(wrapped->height(), 4 * QFontMetrics(wrapped->font()).lineSpacing());
    EXPECT_LE(wrapped->width(), QFontMetrics(wrapped->font()).averageCharWidth() * 75);
}

// A headline longer than a line wraps, and the whole of it is on show: the file it names is its end.
TEST_F(DialogsQtTest, ALongHeadlineWrapsAndIsShownToItsLastWord) {
    const auto box = DialogsQt::questionBox(
        {"Are you sure you want to replace the current set of reminders with the contents of the file "
         "\"~/Documents/Reminders/kitchen and garden.dorvane\"?",
         "This operation can not be undone unless you save the current set of reminders first.", "OK",
         "Cancel"});
    box->show();
    QCoreApplication::processEvents();
    const auto* headline = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(headline, nullptr);
    EXPECT_TRUE(headline->wordWrap());
    // The height needed at the width it really has: a label laid out for a wider box would be too
    // low and lose its last line.
    EXPECT_GE(headline->height(), headline->heightForWidth(headline->width())) << "the last line is cut off";
    EXPECT_GE(box->height(), headline->geometry().bottom());
    EXPECT_LE(headline->width(), QFontMetrics(headline->font()).averageCharWidth() * 75);
    if (const QString folder = qEnvironmentVariable("DORVANE_SCREENSHOT_DIR"); !folder.isEmpty())
        box->grab().save(folder + QLatin1String("/replace-question.png"));
    box->hide();
}

// Merge, Replace or Cancel: Escape and the close button step back as Cancel does.
TEST_F(DialogsQtTest, AThirdCancelButtonAnswersEscapeAndClosing) {
    // The fifth text is what adds a third button; the questions with four texts below have no
    // Cancel.
    const auto box =
        DialogsQt::questionBox({"Keep your 3 reminders?", "Merge or replace.", "Merge", "Replace", "Cancel"});
    ASSERT_EQ(box->buttons().size(), 3);
    ASSERT_NE(buttonNamed(*box, "cancelButton"), nullptr);
    EXPECT_EQ(buttonNamed(*box, "cancelButton")->text(), "&Cancel");
    EXPECT_EQ(box->escapeButton(), buttonNamed(*box, "cancelButton"));
    EXPECT_EQ(box->defaultButton(), buttonNamed(*box, "defaultButton"));

    whenShown<QMessageBox>([](QMessageBox& shown) {
        // Sent straight to the box, so the test does not depend on which window has the keyboard
        // focus.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&shown, &escape);
    });
    EXPECT_EQ(dialogs.ask({"Keep your 3 reminders?", "Merge or replace.", "Merge", "Replace", "Cancel"}),
              Button::Cancel);
    // Each ask() needs an action queued anew, since the timer fires once.
    whenShown<QMessageBox>([](QMessageBox& shown) { buttonNamed(shown, "alternateButton")->click(); });
    EXPECT_EQ(dialogs.ask({"Keep your 3 reminders?", "Merge or replace.", "Merge", "Replace", "Cancel"}),
              Button::Alternate);
}

TEST_F(DialogsQtTest, EachButtonGetsAnAltKeyOfItsOwn) {
    // The default button is served first and takes K. "Kill & Remove" must skip its own K and
    // falls to the i, giving "K&ill"; its literal & is doubled, because Qt reads a single one as
    // the mark of an Alt key.
    const auto same = DialogsQt::questionBox({"?", "", "Keep Tasks", "Kill & Remove"});
    EXPECT_EQ(same->defaultButton()->text(), "&Keep Tasks");
    EXPECT_EQ(buttonNamed(*same, "alternateButton")->text(), "K&ill && Remove")
        << "K is taken; & stays literal";
}

TEST_F(DialogsQtTest, ANoticeWithoutTitleHasOneButton) {
    // With an empty title the message moves up into the main text, and an empty second button text
    // leaves that button out.
    const auto box = DialogsQt::questionBox({"", "Just so you know.", "OK", ""});
    EXPECT_EQ(box->text(), "Just so you know.");
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->defaultButton()->text(), "&OK");
}

// Neither button may be taken for a refusal. Qt makes a lone button with a reject or "no" role the
// escape button by itself, so giving the alternate button such a role would let Escape answer the
// question.
TEST_F(DialogsQtTest, EscapeAndClosingDoNotAnswerAQuestionWithTwoButtons) {
    const auto box = DialogsQt::questionBox({"Clear Queue?", "Are you sure?", "Yes", "No"});
    box->show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box.get(), &escape);
    box->close();
    EXPECT_TRUE(box->isVisible());
    // Still open is not enough: no button may have been recorded as the answer either.
    EXPECT_EQ(box->clickedButton(), nullptr);
    box->hide();
}

TEST_F(DialogsQtTest, AskAnswersWithTheButtonPressedAndPausesTheSchedulerMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> press;
        Button expected;
    };
    const Case cases[] = {
        {"default", [](QMessageBox& box) { buttonNamed(box, "defaultButton")->click(); }, Button::Default},
        {"alternate", [](QMessageBox& box) { buttonNamed(box, "alternateButton")->click(); },
         Button::Alternate},
        {"return key",
         [](QMessageBox& box) {
             // Return is sent to the box and not to a button, so it is the box that must pass it
             // on to its default button.
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QCoreApplication::sendEvent(&box, &enter);
         },
         Button::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pausedWhileShown = false;
        whenShown<QMessageBox>(c.press);
        EXPECT_EQ(dialogs.ask({"Are you sure you want to quit Dorvane?", "You have 2 alert windows open.",
                               "No", "Yes"}),
                  c.expected);
        // Both halves count: timers stand still while the question is up, and run again once it is
        // answered, whichever button was pressed.
        EXPECT_TRUE(pausedWhileShown);
        EXPECT_FALSE(scheduler.paused());
    }
}

TEST_F(DialogsQtTest, TheRequiredExtensionIsAddedOnlyWhenMissing) {
    struct Case {
        const char* chosen;
        const char* extension;
        const char* expected;
    };
    // Case is ignored and left as typed, so .DORVANE stays. Another extension is kept and added
    // to: Reminders.txt becomes Reminders.txt.dorvane. Only the file name counts, so the dot in
    // the folder x.dorvane does not pass for an extension, and an empty extension changes nothing.
    const Case cases[] = {
        {"/home/u/Reminders", "dorvane", "/home/u/Reminders.dorvane"},
        {"/home/u/Reminders.dorvane", "dorvane", "/home/u/Reminders.dorvane"},
        {"/home/u/Reminders.DORVANE", "dorvane", "/home/u/Reminders.DORVANE"},
        {"/home/u/Reminders.txt", "dorvane", "/home/u/Reminders.txt.dorvane"},
        {"/home/u/x.dorvane/Reminders", "dorvane", "/home/u/x.dorvane/Reminders.dorvane"},
        {"/home/u/Reminders", "", "/home/u/Reminders"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogsQt::withRequiredExtension(c.chosen, c.extension), c.expected) << c.chosen;
}

TEST_F(DialogsQtTest, TheSavePanelProposesTheNameAndFiltersByTheExtension) {
    // The extension comes with a leading dot here and without one elsewhere; both must give
    // "*.dorvane", not "*..dorvane".
    const auto dialog = DialogsQt::saveDialog({".dorvane", "My Reminders.dorvane", false});
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "dorvane");
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.dorvane"});
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_TRUE(dialog->selectedFiles().first().endsWith("/My Reminders.dorvane"));
}

TEST_F(DialogsQtTest, TheOpenPanelHasItsTitlePromptAndExtensionsAndPicksFilesOnly) {
    // One extension without a dot and one with it, joined into a single filter, so both kinds of
    // file are listed together.
    const auto dialog = DialogsQt::openDialog({"Choose a Sound", "Choose", {"wav", ".aiff"}, true});
    EXPECT_EQ(dialog->windowTitle(), "Choose a Sound");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Choose");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.wav *.aiff"});
}

TEST_F(DialogsQtTest, SavingAnswersTheChosenPathWithItsExtensionAndNothingWhenCancelled) {
    testing_support::TemporaryFolder folder;
    const QString where = QString::fromStdString(folder.path().string());
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        // A question about overwriting would open a second modal panel that nothing here answers.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(where + "/Mine");
        // accept() is protected in QFileDialog, but it is a slot and so can be called by name.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    // The name was chosen without an extension, and the answer has it added: "/Mine" comes back as
    // "/Mine.dorvane".
    EXPECT_EQ(dialogs.choosePathToSave({"dorvane", "Reminders", false}),
              (where + "/Mine.dorvane").toStdString());
    EXPECT_FALSE(pausedWhileShown) << "only questions pause the timers";

    // Cancelling gives no path at all, which a caller can tell from an empty one.
    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.choosePathToSave({"dorvane", "Reminders", false}), std::nullopt);
}

// Started by the desktop, the working folder is "/" or wherever the launcher was: panels never open
// there, but where the user last chose a file, or at home.
TEST_F(DialogsQtTest, PanelsOpenInTheLastFolderUsedOrAtHomeNeverInTheWorkingFolder) {
    // Three separate folders, so that whichever one a panel opens in tells which rule was applied.
    testing_support::TemporaryFolder home, work, chosen;
    // Home and the working folder belong to the whole process, so both are kept for putting back
    // at the end.
    const QString savedHome = qEnvironmentVariable("HOME");
    const QString savedWork = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(QString::fromStdString(home.path().string())));
    QDir::setCurrent(QString::fromStdString(work.path().string()));
    // Compared in canonical form, since a temporary folder may be reached through a symbolic link
    // and be spelled differently by the panel.
    const QString homePath = QDir(QString::fromStdString(home.path().string())).canonicalPath();
    const QString chosenPath = QDir(QString::fromStdString(chosen.path().string())).canonicalPath();
    const auto canonical = [](const QFileDialog& d) { return QDir(d.directory()).canonicalPath(); };

    // A remembered folder that no longer exists must be passed over in favour of home, not of the
    // working folder.
    DialogsQt::rememberFolderOf(QStringLiteral("/nonexistent/folder/file.dorvane")); // gone since
    EXPECT_EQ(canonical(*DialogsQt::openDialog({})), homePath);
    EXPECT_EQ(canonical(*DialogsQt::saveDialog({"dorvane", "Reminders", false})), homePath);

    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(chosenPath + "/Mine");
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    // Saving is what makes the folder remembered: no call to rememberFolderOf() stands between
    // this and the checks that follow, and the open panel shares it with the save panel.
    ASSERT_TRUE(dialogs.choosePathToSave({"dorvane", "Reminders", false}));
    EXPECT_EQ(canonical(*DialogsQt::openDialog({})), chosenPath);
    EXPECT_EQ(canonical(*DialogsQt::saveDialog({"dorvane", "Reminders", false})), chosenPath);

    // The folder is remembered beyond this fixture, and the temporary one is about to vanish, so
    // it is replaced with an empty path.
    DialogsQt::rememberFolderOf(QString());
    QDir::setCurrent(savedWork);
    qputenv("HOME", QFile::encodeName(savedHome));
}

} // namespace
