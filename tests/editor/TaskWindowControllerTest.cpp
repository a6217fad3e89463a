/*
 * Plays the user of the add-task window: each test passes open a script, which the fake windows
 * run with the controller and the fake view while the window is up. The script types a path, picks
 * a type or calls the controller's methods, and it has run by the time open returns. The test then
 * reads the outcome from didClose, didAddTask, taskType and pathString.
 */
#include "FakeEditorWindows.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

using editor::TaskWindowController;
using testing_support::FakeTaskWindow;

class TaskWindowTest : public ::testing::Test {
protected:
    TaskWindowController& open(FakeTaskWindow::Script script) {
        windows.onTask(std::move(script));
        chooser.emplace(windows, dialogs);
        chooser->initWithRect({10, 20, 395, 180});
        return *chooser;
    }
    testing_support::FakeEditorWindows windows;
    testing_support::ScriptedDialogs dialogs;
    // Declared last so that it is destroyed before the windows and dialogs passed to it.
    std::optional<TaskWindowController> chooser;
};

TEST_F(TaskWindowTest, EmptyPathBeepsAndStaysOpenUntilAPathIsTyped) {
    auto& t = open([&](TaskWindowController& t, FakeTaskWindow& v) {
        EXPECT_EQ(v.items.size(), 5u);
        v.selectedType = 3;
        t.addTask();
        EXPECT_EQ(dialogs.beeps, 1);
        EXPECT_FALSE(v.closed);
        v.path = "/usr/bin/gimp";
        t.addTask();
        EXPECT_TRUE(v.closed);
    });
    // The view was closed here too, but by a successful confirm, which didClose does not report.
    EXPECT_FALSE(t.didClose());
    EXPECT_TRUE(t.didAddTask());
    EXPECT_EQ(t.taskType(), 3);
    EXPECT_EQ(t.pathString(), "/usr/bin/gimp");
}

TEST_F(TaskWindowTest, CancelAfterAFailedConfirm) {
    auto& t = open([](TaskWindowController& t, FakeTaskWindow&) {
        t.addTask();
        t.close();
    });
    EXPECT_TRUE(t.didClose());
    EXPECT_FALSE(t.didAddTask());
}

TEST_F(TaskWindowTest, ClosedByItsCloseBoxCountsAsCancel) {
    auto& t = open([](TaskWindowController&, FakeTaskWindow& v) { v.path = "typed"; });
    EXPECT_TRUE(t.didClose());
}

TEST_F(TaskWindowTest, BrowseFillsThePathOnlyWhenAFileIsChosen) {
    // Answers are used up in order: the first browse is cancelled, the second gets the file.
    dialogs.chooseNextOpenPath(std::nullopt);
    dialogs.chooseNextOpenPath("/home/u/song.ogg");
    auto& t = open([&](TaskWindowController& t, FakeTaskWindow& v) {
        v.path = "earlier";
        t.browse();
        EXPECT_EQ(v.path, "earlier");
        EXPECT_TRUE(v.visible);
        t.browse();
        EXPECT_EQ(v.path, "/home/u/song.ogg");
        v.selectedType = 1;
        t.addTask();
    });
    EXPECT_EQ(t.pathString(), "/home/u/song.ogg");
    EXPECT_EQ(dialogs.openPanels.size(), 2u);
}

TEST_F(TaskWindowTest, AnAddressIsHandedBackAsTyped) {
    auto& t = open([](TaskWindowController& t, FakeTaskWindow& v) {
        v.path = "example.org/page";
        t.addTask();
    });
    EXPECT_EQ(t.taskType(), 0);
    EXPECT_EQ(t.pathString(), "example.org/page");
}

} // namespace
