#include "platform/qt/windows/ModalLoop.h"

#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "platform/qt/system/SchedulerQt.h"

#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::Modal;

class ModalLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qobject_cast<QApplication*>(&testing_support::qtApplication()))
            GTEST_SKIP() << "needs a widget application";
    }

    // Runs a dialog of this kind for a little while, with a timer of the scheduler due meanwhile; whether
    // the timer ran while the dialog was up.
    bool timerRanDuring(Modal kind) {
        QDialog dialog;
        bool ran = false;
        scheduler.scheduleOnce(0.01, [&] { ran = true; });
        bool ranWhileUp = false;
        QTimer::singleShot(200, &dialog, [&] {
            ranWhileUp = ran;
            dialog.accept();
        });
        platform::runModal(dialog, kind, &scheduler);
        testing_support::runFor(50); // a held timer runs once the question is answered
        EXPECT_TRUE(ran);
        return ranWhileUp;
    }

    testing_support::RecordingLog log;
    platform::SchedulerQt scheduler{log};
};

TEST_F(ModalLoopTest, AQuestionHoldsTheTimersAndAnyOtherWindowLetsThemRun) {
    EXPECT_FALSE(timerRanDuring(Modal::question));
    EXPECT_TRUE(timerRanDuring(Modal::window));
    EXPECT_FALSE(scheduler.paused());
}

TEST_F(ModalLoopTest, PostedWorkRunsInAWindowsLoopAndDeletionsWaitForTheLoopBefore) {
    bool posted = false;
    bool destroyed = false;
    bool destroyedInLoop = true;
    bool returned = false;
    platform::ModalLoop loop;
    QDialog window;
    QTimer::singleShot(0, [&] { // in the main loop, as a menu command or a button would be
        scheduler.deleteLater([&] { destroyed = true; });
        QTimer::singleShot(0, &window, [&] { scheduler.post([&] { posted = true; }); });
        QTimer::singleShot(100, &window, [&] {
            destroyedInLoop = destroyed;
            loop.quit();
        });
        loop.run(window);
        returned = true;
    });
    ASSERT_TRUE(testing_support::runUntil([&] { return returned && destroyed; }, 3000));
    EXPECT_TRUE(posted);
    EXPECT_FALSE(destroyedInLoop);
}

} // namespace
