// The file watcher on real files in a temporary folder.
#include "platform/qt/system/FileWatcherQt.h"

#include "QtTestApplication.h"
#include "TemporaryFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {

using testing_support::runFor;
using testing_support::runUntil;

constexpr int kQuietMs = 100;

class FileWatcherQtTest : public ::testing::Test {
protected:
    FileWatcherQtTest() {
        watcher.setChangeHandler([this](const std::string& path) { ++notices[path]; });
    }

    std::string file(const char* name) const { return (folder / name).string(); }
    static void put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    // Waits for the path's notices to reach count, then a little longer for any extra one.
    bool settlesAt(const std::string& path, int count) {
        const bool reached = runUntil([&] { return notices[path] >= count; });
        runFor(3 * kQuietMs);
        return reached && notices[path] == count;
    }

    // The application comes before any object of Qt's.
    bool app = (testing_support::qtApplication(), true);
    testing_support::TemporaryFolder folder;
    platform::FileWatcherQt watcher{kQuietMs};
    std::map<std::string, int> notices;
};

TEST_F(FileWatcherQtTest, ABurstOfWritesIsOneNotice) {
    const std::string week = file("week.ics");
    put(week, "one");
    watcher.watch({week});
    for (const char* text : {"two", "three", "four"}) {
        std::ofstream out(week, std::ios::binary | std::ios::app);
        out << text;
    }
    EXPECT_TRUE(settlesAt(week, 1)) << notices[week];
    put(file("unrelated.txt"), "beside it"); // in the same folder, not news
    runFor(3 * kQuietMs);
    EXPECT_EQ(notices[week], 1);
    EXPECT_EQ(notices.count(file("unrelated.txt")), 0u);
}

TEST_F(FileWatcherQtTest, AFileReplacedByARenameOrWrittenAgainStaysWatched) {
    const std::string week = file("week.ics");
    put(week, "first");
    watcher.watch({week});

    // Saved as editors do: a new file renamed over the old one.
    put(file(".week.ics.tmp"), "second, longer");
    ASSERT_EQ(std::rename(file(".week.ics.tmp").c_str(), week.c_str()), 0);
    EXPECT_TRUE(settlesAt(week, 1));
    put(week, "third, written in place");
    EXPECT_TRUE(settlesAt(week, 2)) << "the new file is watched";

    // Deleted, then written again.
    std::filesystem::remove(week);
    EXPECT_TRUE(settlesAt(week, 3));
    put(week, "fourth");
    EXPECT_TRUE(settlesAt(week, 4));
    put(week, "fifth, in place again");
    EXPECT_TRUE(settlesAt(week, 5));
}

TEST_F(FileWatcherQtTest, AMissingFileIsNoticedWhenItAppearsAndOldPathsAreForgotten) {
    const std::string later = file("later.ics");
    const std::string old = file("old.ics");
    put(old, "old");
    watcher.watch({old});
    watcher.watch({later});
    put(later, "here now");
    EXPECT_TRUE(settlesAt(later, 1));
    put(old, "changed");
    runFor(3 * kQuietMs);
    EXPECT_EQ(notices.count(old), 0u);
}

} // namespace
