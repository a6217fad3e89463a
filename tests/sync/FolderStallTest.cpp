// A sync folder on a file system that stops answering (a dead NAS), mounted for real through FUSE: the
// store's calls run on its worker, an unanswered one leaves the store unavailable after its time-out,
// and neither the passes nor closing or changing the store wait for the stuck call.
#include "LoopScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "SyncTestSupport.h"
#include "plist/KeyedArchive.h"
#include "sync/FolderCloudStore.h"
#include "sync/PreferencesStoreChoice.h"
#include "sync/SyncPreferences.h"
#include "sync/WorkerCloudStore.h"
#include "tasks/TaskRunner.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace synctest;

namespace {

bool mounted(const std::filesystem::path& at) {
    std::ifstream mounts("/proc/mounts");
    std::string device, point, rest;
    while (mounts >> device >> point && std::getline(mounts, rest))
        if (point == at.string())
            return true;
    return false;
}

// BACKING served at MOUNT; every call stalls while stall() holds, until release().
class StallingMount {
public:
    explicit StallingMount(const std::filesystem::path& base)
        : backing_(base / "backing"), mount_(base / "mount"), flag_(base / "stall") {
        std::filesystem::create_directories(backing_);
        std::filesystem::create_directories(mount_);
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0 || access("/usr/bin/fusermount", X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0) {
            problem_ = "no usable /dev/fuse, fusermount or python3 here";
            if (fuse >= 0)
                ::close(fuse);
            return;
        }
        ::close(fuse);
        const std::string script = DORVANE_SOURCE_DIR "/tests/sync/stalling_fs.py";
        std::vector<std::string> args{"/usr/bin/python3", script,          backing_.string(),
                                      flag_.string(),     mount_.string(), "-f"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            problem_ = "the FUSE file system could not be started";
            return;
        }
        for (int i = 0; i < 250 && !mounted(mount_); ++i)
            usleep(20000);
        if (!mounted(mount_))
            problem_ = "python3-fuse did not mount (is the python3-fuse package installed?)";
    }
    ~StallingMount() {
        release();
        if (pid_ > 0) {
            const std::string unmount = "/usr/bin/fusermount -u '" + mount_.string() + "' 2>/dev/null";
            if (std::system(unmount.c_str()) != 0)
                kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    const std::string& problem() const { return problem_; }
    const std::filesystem::path& mount() const { return mount_; }
    void stall() { std::ofstream(flag_) << "stall\n"; }
    void release() { std::filesystem::remove(flag_); }
    // Some call is stuck in the file system now.
    bool stalledCall() const { return std::filesystem::exists(flag_.string() + ".seen"); }

private:
    std::filesystem::path backing_, mount_, flag_;
    pid_t pid_ = -1;
    std::string problem_;
};

class FolderStall : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs.problem().empty())
            GTEST_SKIP() << fs.problem();
    }
    // Runs the loop until the condition holds, looking at it every 50 ms (it may change with no work posted).
    bool waitFor(const std::function<bool()>& done, double seconds) {
        const auto tick = loop.scheduleRepeating(0.05, [] {});
        const bool held = loop.runUntil(done, seconds);
        loop.cancel(tick);
        return held;
    }
    // Waits in the loop (as the event loop would run) for an answer.
    cloudsync::CloudAnswer ask(cloudsync::CloudStore& store, double seconds = 20) {
        std::optional<cloudsync::CloudAnswer> got;
        store.query([&](cloudsync::CloudAnswer a) { got = std::move(a); });
        waitFor([&] { return got.has_value(); }, seconds);
        if (!got) {
            got.emplace();
            got->error = cloudsync::CloudError{-1, "no answer at all"};
        }
        return *got;
    }

    TemporaryFolder base, locks;
    StallingMount fs{base.path()};
    testing_support::LoopScheduler loop;
    testing_support::RecordingLog runnerLog;
    tasks::TaskRunner runner{loop, runnerLog};
};

TEST_F(FolderStall, AFileSystemThatStopsAnsweringMakesTheStoreUnavailableWithoutWaiting) {
    auto backend = std::make_unique<cloudsync::FolderCloudStore>(fs.mount(), locks.path());
    backend->claimAtNextLook();
    auto store = std::make_unique<cloudsync::WorkerCloudStore>(runner, loop, std::move(backend), 1.0,
                                                               "the sync folder");
    ASSERT_EQ(ask(*store).error->code, cloudsync::kUnknownItem); // answering: an empty store of ours
    fs.stall();
    const auto stuck = ask(*store);
    ASSERT_TRUE(stuck.error);
    EXPECT_EQ(stuck.error->code, cloudsync::kStoreUnavailable) << stuck.error->description;
    EXPECT_NE(stuck.error->description.find("does not answer"), std::string::npos);
    EXPECT_TRUE(fs.stalledCall()); // answered by the time-out while the call is still stuck
    // Nothing more is put behind the stuck call: the next operation is unavailable at once.
    const auto next = ask(*store, 0.5);
    ASSERT_TRUE(next.error);
    EXPECT_EQ(next.error->code, cloudsync::kStoreUnavailable);
    // Closing the store leaves the stuck call behind: this returns while the file system still stalls.
    store.reset();
    EXPECT_TRUE(std::filesystem::exists(base.path() / "stall"));
    fs.release();
}

TEST_F(FolderStall, ChangingTheStoreWhileItsFolderStallsDoesNotWait) {
    testing_support::MemoryPreferencesStore prefs;
    prefs.set(cloudsync::kSyncStoreKindKey, std::string("folder"));
    prefs.set(cloudsync::kSyncFolderKey, fs.mount().string());
    cloudsync::PreferencesStoreChoice choice(prefs, loop, runner, locks.path());
    choice.changed(); // chosen in the Sync tab
    ASSERT_EQ(ask(*choice.store()).error->code, cloudsync::kUnknownItem);
    EXPECT_TRUE(std::filesystem::exists(fs.mount() / cloudsync::FolderCloudStore::kMarkerName));
    fs.stall();
    choice.store()->query([](cloudsync::CloudAnswer) {});
    waitFor([&] { return fs.stalledCall(); }, 20);
    ASSERT_TRUE(fs.stalledCall());
    // The identity and name come from the settings alone, never from the file system.
    EXPECT_TRUE(choice.identityToken());
    TemporaryFolder other;
    prefs.set(cloudsync::kSyncFolderKey, other.path().string());
    choice.changed();
    ASSERT_NE(choice.store(), nullptr); // the stuck store is gone without waiting for its call
    EXPECT_TRUE(std::filesystem::exists(base.path() / "stall"));
    EXPECT_EQ(ask(*choice.store()).error->code, cloudsync::kUnknownItem);
    fs.release();
}

// The whole sync through the stalling folder: the state shows it and nothing is lost once it answers.
TEST_F(FolderStall, APassOnAStalledFolderShowsItUnavailableAndCatchesUpAfterwards) {
    auto backend = std::make_unique<cloudsync::FolderCloudStore>(fs.mount(), locks.path());
    backend->claimAtNextLook();
    cloudsync::WorkerCloudStore store(runner, loop, std::move(backend), 1.0,
                                      "the sync folder " + fs.mount().string());
    RecordingLog log;
    ScriptedDialogs dialogs;
    MemoryPreferencesStore prefs;
    FakeStoreChoice choice;
    choice.chosen = &store;
    choice.token = "stalling";
    struct Host : cloudsync::SyncControllerDelegate {
        bool alertWindowParent() override { return true; }
        void stateChanged(const std::string& s) override { state = s; }
        std::optional<plist::Dictionary> getDataDictionary() override {
            return store::getDataDictionary(queue, log);
        }
        bool setDataWithDataDictionary(const plist::Value& d) override {
            return store::setDataWithDataDictionary(queue, d, log);
        }
        void mergeDataWithDataDictionary(const plist::Value&, const std::vector<std::string>*) override {}
        void tellUser(const std::string&, const std::string&) override {}
        RecordingLog log;
        store::ReminderQueue queue;
        std::string state;
    } host;
    cloudsync::SyncController sync({loop, loop, log, dialogs, prefs, choice}, {base.path() / "kept"});
    sync.setDelegate(&host);
    sync.start();
    dialogs.answerNext(services::Button::Alternate);
    dialogs.answerNext(services::Button::Default);
    sync.askUseiCloudIfFirstLaunchWithiCloudOn();
    waitFor([&] { return host.state == "green"; }, 20);
    ASSERT_EQ(host.state, "green") << sync.syncStatusText();
    fs.stall();
    store::ReminderEntry e = store::newReminderEntry(loop.now());
    e.dueDate = plist::Value(loop.now());
    host.queue.append(e);
    sync.setDataModificationDate();
    waitFor([&] { return sync.syncStatusText().rfind("Unavailable: ", 0) == 0; }, 20);
    EXPECT_EQ(sync.syncStatusText().rfind("Unavailable: the sync folder", 0), 0u) << sync.syncStatusText();
    EXPECT_EQ(sync.syncState(), "red");
    // The loop kept running its timers all along: passes went on while the call was stuck.
    const auto passes = sync.passCount();
    waitFor([] { return false; }, 4);
    EXPECT_GT(sync.passCount(), passes);
    fs.release();
    waitFor(
        [&] {
            return sync.syncStatusText() == "Upload Successful" ||
                   sync.syncStatusText().rfind("Connected", 0) == 0;
        },
        30);
    cloudsync::FolderCloudStore check(fs.mount(), locks.path());
    const auto whole = check.fetch();
    ASSERT_FALSE(whole.error) << whole.error->description;
    EXPECT_EQ(cloudsync::reminderUUIDs(plist::keyedUnarchive(whole.record.asset)),
              std::vector<std::string>{e.uuid.asString()});
}

} // namespace
