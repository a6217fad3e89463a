// The settings file written on the task runner: the main thread hands over, the sequence writes in
// order, the outcome comes back through the scheduler, and nothing is lost at quit within the deadline.
#include "LoopScheduler.h"
#include "ManualClock.h"
#include "ManualLauncher.h"
#include "ManualScheduler.h"
#include "RecordingLog.h"
#include "TemporaryFolder.h"
#include "store/PreferencesFile.h"
#include "tasks/TaskRunner.h"

#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using store::PreferencesFile;
using Notices = std::vector<std::optional<PreferencesFile::SaveTrouble>>;

ino_t inodeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

class PreferencesFileBackgroundTest : public ::testing::Test {
protected:
    std::unique_ptr<PreferencesFile> open() {
        auto prefs = std::make_unique<PreferencesFile>(file, log);
        prefs->writeInBackground(runner);
        prefs->setSaveNotice([this](const auto& trouble) { notices.push_back(trouble); });
        return prefs;
    }
    // What is on disk, read by a store of its own.
    std::int64_t onDisk(std::string_view key) { return PreferencesFile(file, log).integerValue(key); }
    // The sequence writes, then the main loop takes the outcomes in.
    void settle() {
        threads.runAll();
        scheduler.runPosted();
    }

    testing_support::TemporaryFolder home;
    fs::path folder = home / "config/dorvane";
    fs::path file = folder / "preferences.plist";
    testing_support::RecordingLog log;
    testing_support::ManualClock clock;
    testing_support::ManualScheduler scheduler{clock};
    testing_support::ManualLauncher threads;
    tasks::TaskRunner runner{scheduler, log, tasks::kQuitDeadline, threads.launcher()};
    Notices notices;
};

TEST_F(PreferencesFileBackgroundTest, FlushHandsOverAndTheWorkerWritesTheNewestStateOnce) {
    auto prefs = open();
    prefs->set("sortType", 2);
    EXPECT_TRUE(prefs->flush());
    EXPECT_FALSE(fs::exists(file)) << "the main thread never writes";
    EXPECT_FALSE(prefs->hasPendingChanges());
    EXPECT_TRUE(prefs->savesInFlight());

    // Saves handed over faster than the disk takes them: one write, of the latest.
    prefs->set("sortType", 3);
    prefs->set("clockoption", 4);
    EXPECT_TRUE(prefs->flush());
    prefs->remove("clockoption");
    EXPECT_TRUE(prefs->flush());
    threads.runAll();
    EXPECT_EQ(scheduler.pendingPosts(), 1u) << "one save ran";
    EXPECT_EQ(onDisk("sortType"), 3);
    EXPECT_FALSE(PreferencesFile(file, log).value("clockoption"));
    EXPECT_TRUE(prefs->savesInFlight()) << "until the outcome is back on the main thread";
    scheduler.runPosted();
    EXPECT_FALSE(prefs->savesInFlight());

    // Later saves come after earlier ones, each a new file renamed into place.
    const ino_t before = inodeOf(file);
    prefs->set("sortType", 5);
    prefs->flush();
    settle();
    EXPECT_EQ(onDisk("sortType"), 5);
    EXPECT_NE(inodeOf(file), before);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PreferencesFileBackgroundTest, AValueReplacedWhileASaveReadsItLeavesThatSaveWhole) {
    auto prefs = open();
    prefs->set("reminderQueue", plist::Array(1000, plist::Date{10}));
    prefs->flush();
    // The save under way keeps the array it was handed; the store moves on to a new one.
    prefs->set("reminderQueue", plist::Array{plist::Date{20}});
    const plist::Value* now = prefs->find("reminderQueue");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->asArray().size(), 1u);
    threads.runAll();
    EXPECT_EQ(PreferencesFile(file, log).arrayValue("reminderQueue").size(), 1000u);
    EXPECT_TRUE(prefs->hasPendingChanges());
    prefs->flush();
    settle();
    EXPECT_EQ(PreferencesFile(file, log).arrayValue("reminderQueue"), plist::Array{plist::Date{20}});
}

// A failure found by the worker is told once, keeps the changes pending, and is retried by the next
// flush; a save that works again says so.
TEST_F(PreferencesFileBackgroundTest, FailuresComeBackOnceAndTheChangesWaitForTheNextSave) {
    const fs::path dotfiles = home / "dotfiles";
    struct Blocker {
        const char* what;
        std::function<bool()> block; // false: cannot be arranged for this user
        std::function<void()> unblock;
        const char* reason;
    };
    const Blocker blockers[] = {
        {"a file where the folder should be",
         [&] {
             fs::create_directories(folder.parent_path());
             std::ofstream(folder) << "in the way";
             return true;
         },
         [&] { fs::remove(folder); }, "not a folder"},
        {"a read-only folder",
         [&] {
             fs::create_directories(folder);
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
             return ::geteuid() != 0; // permissions do not stop the superuser
         },
         [&] { fs::permissions(folder, fs::perms::owner_all); }, "cannot create a temporary file"},
        {"a link that leads nowhere",
         [&] {
             fs::create_directories(folder);
             fs::create_directories(dotfiles);
             fs::create_symlink("../../dotfiles/dorvane.plist", file);
             return true;
         },
         [&] { std::ofstream(dotfiles / "dorvane.plist") << ""; }, "which does not exist"},
    };
    for (const Blocker& blocker : blockers) {
        SCOPED_TRACE(blocker.what);
        fs::remove_all(home / "config");
        fs::remove_all(dotfiles);
        log.lines.clear();
        notices.clear();
        auto prefs = open();
        if (!blocker.block()) {
            blocker.unblock();
            continue;
        }
        prefs->set("email", "someone@example.org");
        EXPECT_TRUE(prefs->flush()) << "handed over; the disk has not answered yet";
        EXPECT_TRUE(notices.empty());
        settle();
        ASSERT_EQ(notices.size(), 1u);
        ASSERT_TRUE(notices[0]);
        EXPECT_NE(notices[0]->reason.find(blocker.reason), std::string::npos) << notices[0]->reason;
        EXPECT_TRUE(prefs->hasPendingChanges());
        EXPECT_FALSE(prefs->saving());

        prefs->set("email", "someone@example.net");
        EXPECT_FALSE(prefs->flush()) << "saving is known not to work";
        settle();
        EXPECT_EQ(notices.size(), 1u) << "every tick tries again, but says nothing new";
        EXPECT_FALSE(log.anyContains("someone@example"));

        blocker.unblock();
        prefs->flush();
        settle();
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_FALSE(notices[1]);
        EXPECT_TRUE(prefs->saving());
        EXPECT_FALSE(prefs->hasPendingChanges());
        EXPECT_EQ(PreferencesFile(file, log).stringValue("email"), "someone@example.net");
        if (fs::is_symlink(fs::symlink_status(file))) {
            EXPECT_EQ(PreferencesFile(dotfiles / "dorvane.plist", log).stringValue("email"),
                      "someone@example.net")
                << "written through the link";
        }
    }
}

TEST_F(PreferencesFileBackgroundTest, AnUnreadFileIsRefusedAtOnceWithoutTheWorker) {
    fs::create_directories(file); // a folder in its place: not read, so never saved over
    auto prefs = open();
    prefs->set("sortType", 2);
    EXPECT_FALSE(prefs->flush());
    EXPECT_TRUE(threads.drains.empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(fs::is_directory(file));
}

// A disk that stops taking writes while closed: the sequence's thread waits at the gate before it
// writes anything.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
    int draining = 0; // drains launched and not yet returned: a sequence takes new work without a launch
    void set(bool to) {
        {
            std::lock_guard lock(mutex);
            open = to;
        }
        opened.notify_all();
    }
    bool idle() {
        std::lock_guard lock(mutex);
        return draining == 0;
    }
    static tasks::TaskRunner::Launcher launcher(const std::shared_ptr<Gate>& gate) {
        return [gate](std::function<void()> drain) {
            {
                std::lock_guard lock(gate->mutex);
                ++gate->draining;
            }
            std::thread([gate, drain = std::move(drain)] {
                {
                    std::unique_lock lock(gate->mutex);
                    gate->opened.wait(lock, [&] { return gate->open; });
                }
                drain();
                std::lock_guard lock(gate->mutex);
                --gate->draining;
            }).detach();
        };
    }
};

// Quitting, on the runner's own threads: the store's destructor waits for the last save, at most the
// runner's deadline.
class PreferencesFileAtQuit : public ::testing::Test {
protected:
    std::unique_ptr<PreferencesFile> open(tasks::TaskRunner& on) {
        auto prefs = std::make_unique<PreferencesFile>(file, log);
        prefs->writeInBackground(on);
        prefs->setSaveNotice([this](const auto& trouble) { notices.push_back(trouble); });
        return prefs;
    }
    std::int64_t onDisk(std::string_view key) { return PreferencesFile(file, log).integerValue(key); }

    testing_support::TemporaryFolder home;
    fs::path folder = home / "config/dorvane";
    fs::path file = folder / "preferences.plist";
    testing_support::RecordingLog log;
    testing_support::LoopScheduler loop;
    tasks::TaskRunner runner{loop, log};
    Notices notices;
};

TEST_F(PreferencesFileAtQuit, ClosingWritesWhatIsPendingAndWhatIsInFlight) {
    struct Case {
        const char* what;
        bool flushFirst;
    };
    for (const Case& c : {Case{"a save in flight", true}, Case{"changes not yet handed over", false}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home / "config");
        tasks::TaskRunner quitting{loop, log}; // each quit has its deadline
        {
            auto prefs = open(quitting);
            prefs->set("sortType", 2);
            if (c.flushFirst)
                prefs->flush();
            prefs->set("clockoption", 3);
        } // quit
        EXPECT_EQ(onDisk("sortType"), 2);
        EXPECT_EQ(onDisk("clockoption"), 3);
        loop.runUntil([] { return true; }, 0); // an outcome delivered after the store is gone is dropped
    }
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(PreferencesFileAtQuit, QuittingWhileSavingFailsSaysSoInTheLog) {
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "in the way";
    {
        auto prefs = open(runner);
        prefs->set("sortType", 2);
    }
    EXPECT_TRUE(log.anyContains("Preferences not saved at quit: "));
    EXPECT_TRUE(notices.empty()) << "no notice once nobody is left to read it";
}

// A disk that stops taking the last save: quitting does not wait past the runner's deadline, says the
// settings were not saved, and the file in place is the whole earlier one. The save left behind still
// lands once the disk answers.
TEST_F(PreferencesFileAtQuit, ASaveNotDoneByTheDeadlineIsLeftBehindAndTheEarlierFileStaysWhole) {
    auto gate = std::make_shared<Gate>();
    tasks::TaskRunner slow{loop, log, std::chrono::milliseconds(300), Gate::launcher(gate)};
    {
        auto prefs = open(slow);
        prefs->set("counter", 1);
        prefs->flush();
        // The reply can come before the drain that sent it has returned; a save handed over then would
        // run on that drain and pass the closed gate.
        ASSERT_TRUE(loop.runUntil([&] { return !prefs->savesInFlight() && gate->idle(); }, 20));
        ASSERT_TRUE(prefs->saving());
        gate->set(false);
        prefs->set("counter", 2);
    } // quit: returns although the save never starts
    EXPECT_TRUE(log.anyContains("Preferences not saved at quit: the last save did not finish within 300 ms"));
    EXPECT_EQ(onDisk("counter"), 1);
    slow.shutdown(); // the same deadline, passed already
    EXPECT_TRUE(log.anyContains("Background work did not stop in time"));
    gate->set(true);
    for (int i = 0; i < 2000 && onDisk("counter") != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(onDisk("counter"), 2) << "a save left behind at quit still finishes";
}

// On a real disk with the real runner: saves as fast as the main thread can hand them over, large
// enough that the disk lags; the file only ever moves forward, and quitting with a save under way
// leaves the last state on disk.
TEST(PreferencesFileOnDisk, SavesLandInOrderAndQuitWaitsForTheLastOne) {
    testing_support::TemporaryFolder home;
    const fs::path file = home / "preferences.plist";
    testing_support::RecordingLog log;
    testing_support::LoopScheduler scheduler;
    // Time enough for the large saves on a loaded machine: this is about their order, not the deadline.
    tasks::TaskRunner runner{scheduler, log, std::chrono::seconds(30)};
    const plist::Value bulk = plist::Data(std::size_t{4} << 20, 0x5a);
    std::int64_t lastSeen = 0;
    auto seen = [&] {
        if (!fs::exists(file))
            return;
        const std::int64_t now = PreferencesFile(file, log).integerValue("counter");
        EXPECT_GE(now, lastSeen) << "an earlier save overtook a later one";
        lastSeen = now;
    };
    constexpr std::int64_t kSaves = 40;
    {
        PreferencesFile prefs(file, log);
        prefs.writeInBackground(runner);
        prefs.set("bulk", bulk);
        for (std::int64_t i = 1; i <= kSaves; ++i) {
            prefs.set("counter", i);
            ASSERT_TRUE(prefs.flush());
            if (i % 8 == 0) {
                seen();
                scheduler.runUntil([] { return true; }, 0);
            }
        }
        EXPECT_TRUE(prefs.waitForSaves());
        EXPECT_FALSE(prefs.savesInFlight());
        seen();
        EXPECT_EQ(lastSeen, kSaves);

        prefs.set("counter", kSaves + 1);
        prefs.flush();
        prefs.set("bulk", plist::Data(std::size_t{8} << 20, 0x33));
        prefs.flush();
    } // quit with both saves possibly under way
    PreferencesFile reread(file, log);
    EXPECT_EQ(reread.integerValue("counter"), kSaves + 1);
    const plist::Value* stored = reread.find("bulk");
    ASSERT_TRUE(stored && stored->isData());
    EXPECT_EQ(stored->asData().size(), std::size_t{8} << 20);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(home.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"preferences.plist"}) << "no temporary file left";
}

// Putting kept settings back waits for the saves under way, and refuses rather than let one land
// over what it put back.
TEST_F(PreferencesFileAtQuit, RestoringWhileASaveHangsIsRefusedAndLosesNothing) {
    auto gate = std::make_shared<Gate>();
    tasks::TaskRunner slow{loop, log, std::chrono::milliseconds(300), Gate::launcher(gate)};
    const fs::path kept = home / "kept.plist";
    {
        PreferencesFile other(kept, log);
        other.set("counter", 7);
        ASSERT_TRUE(other.flush());
    }
    auto prefs = open(slow);
    gate->set(false);
    prefs->set("counter", 1);
    prefs->flush();
    const store::RestoreOutcome refused = prefs->restoreFrom(kept);
    EXPECT_FALSE(refused.restored);
    EXPECT_NE(refused.problem.find("still being saved"), std::string::npos) << refused.problem;
    EXPECT_FALSE(prefs->restored());
    gate->set(true);
    ASSERT_TRUE(loop.runUntil([&] { return !prefs->savesInFlight(); }, 20));
    EXPECT_EQ(onDisk("counter"), 1);
    const store::RestoreOutcome outcome = prefs->restoreFrom(kept);
    ASSERT_TRUE(outcome.restored) << outcome.problem;
    EXPECT_EQ(onDisk("counter"), 7);
}

} // namespace
