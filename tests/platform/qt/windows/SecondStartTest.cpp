/*
 * Checks that a plain second start opens the preferences when nothing is open, but leaves them
 * closed while a modal dialog waits for an answer.
 */
#include "platform/qt/windows/SecondStart.h"

#include "QtTestApplication.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(SecondStart, ShowsThePreferencesOrBringsForwardTheWindowBeingAnswered) {
    if (!qobject_cast<QApplication*>(&testing_support::qtApplication()))
        GTEST_SKIP() << "needs a widget application";
    int shown = 0;
    platform::answerPlainStart([&] { ++shown; });
    EXPECT_EQ(shown, 1) << "nothing open: the preferences window";

    QDialog editor;
    editor.setModal(true);
    // exec() blocks, so the call is queued to run inside the dialog's own loop; reject() then ends
    // it.
    QTimer::singleShot(0, [&] {
        platform::answerPlainStart([&] { ++shown; });
        editor.reject();
    });
    editor.exec();
    EXPECT_EQ(shown, 1) << "a modal window is up: it comes forward, nothing opens behind it";
}

} // namespace
