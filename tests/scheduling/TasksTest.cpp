/*
 * Checks how scheduling::doTask turns a stored task, a type number with a path, into a call on the
 * workspace. The recording workspace notes the calls as text, and its answer can be set to false
 * to play a failure.
 */
#include "scheduling/Tasks.h"

#include "RecordingWorkspace.h"
#include "store/ReminderQueue.h"

#include <gtest/gtest.h>

namespace {

plist::Value task(int type, const char* path) {
    return plist::Dictionary{{"type", type}, {"path", path}};
}

TEST(DoTask, MapsEachTypeToTheWorkspace) {
    struct Case {
        plist::Value task;
        const char* call; // nullptr: nothing is called
        bool answer;
    } cases[] = {
        {store::blankTask(), nullptr, true},
        {task(0, "http://example.org"), "openURL http://example.org", true},
        {task(0, "example.org/a"), "openURL http://example.org/a", true},
        {task(0, "a.io"), "openURL http://a.io", true},
        {task(0, "https://example.org"), "openURL https://example.org", true},
        {task(0, "HTTP://EXAMPLE.ORG"), "openURL HTTP://EXAMPLE.ORG", true},
        {task(0, "localhost:8080/x"), "openURL http://localhost:8080/x", true},
        {task(1, "/music/song.mp3"), "music /music/song.mp3", true},
        {task(2, "/home/u/notes.txt"), "openFile /home/u/notes.txt", true},
        {task(3, "org.gnome.Calculator"), "launch org.gnome.Calculator", true},
        {task(4, "/home/u/run.sh"), "runScript /home/u/run.sh", false},
        {task(5, "/anything"), nullptr, false},
    };
    // A fresh workspace for each case, so that calls holds nothing from the one before.
    for (const auto& c : cases) {
        testing_support::RecordingWorkspace workspace;
        EXPECT_EQ(scheduling::doTask(c.task, workspace), c.answer);
        if (c.call)
            EXPECT_EQ(workspace.calls, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(workspace.calls.empty());
    }
}

// A refusal by the workspace comes back as false. A missing path or a value that is no dictionary
// throws, so callers must be ready for both.
TEST(DoTask, FailuresOfTheWorkspaceAreAnsweredAndDamagedValuesThrow) {
    testing_support::RecordingWorkspace workspace;
    workspace.answer = false;
    EXPECT_FALSE(scheduling::doTask(task(1, "/not/playable"), workspace));
    EXPECT_ANY_THROW(scheduling::doTask(plist::Dictionary{{"type", 2}}, workspace));
    EXPECT_ANY_THROW(scheduling::doTask(plist::Value(""), workspace));
}

} // namespace
