/*
 * Checks that shutting down the task runner ends a calendar service call that is still blocked.
 * The reading raises one flag and then waits for another that stop() sets; the test waits for the
 * first before shutting down, so the call is known to be in progress.
 */
#include "LoopScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "calendar/CalendarSources.h"
#include "tasks/TaskRunner.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// A service whose reading blocks until stop() is called, as a call on a GCancellable does.
struct BlockedService : calendar::CalendarService {
    // Held jointly by test and service, so the test can read the flags after giving the service
    // away. The mutex guards both.
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        bool reading = false;
        bool stopped = false;
    };
    explicit BlockedService(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
    std::string name() const override { return "blocked"; }
    calendar::Fetched fetch(plist::Date, plist::Date, const std::atomic<bool>&) override {
        std::unique_lock lock(shared->mutex);
        shared->reading = true;
        shared->cv.notify_all();
        // Waiting releases the mutex, which stop() needs. A stop() that came earlier also counts,
        // as the flag is tested first.
        shared->cv.wait(lock, [this] { return shared->stopped; });
        return {};
    }
    void stop() override {
        std::lock_guard lock(shared->mutex);
        shared->stopped = true;
        shared->cv.notify_all();
    }
    std::shared_ptr<Shared> shared;
};

} // namespace

// The program's runner may quit before the sources go: its stop still reaches a service's blocked call.
TEST(CalendarQuit, TheRunnersQuitReachesAServiceCallBlockedUntilStopped) {
    testing_support::LoopScheduler loop;
    testing_support::RecordingLog log;
    testing_support::MemoryPreferencesStore prefs;
    auto shared = std::make_shared<BlockedService::Shared>();
    tasks::TaskRunner runner(loop, log);
    calendar::CalendarSources sources(runner, loop, log, prefs, nullptr);
    sources.addService(std::make_unique<BlockedService>(shared));
    {
        // This scope frees the mutex before shutdown; otherwise stop() would block on it.
        std::unique_lock lock(shared->mutex);
        ASSERT_TRUE(shared->cv.wait_for(lock, std::chrono::seconds(30), [&] { return shared->reading; }));
    }
    runner.shutdown();
    EXPECT_EQ(runner.running(), 0);
    EXPECT_FALSE(log.anyContains("did not stop in time"));
    std::lock_guard lock(shared->mutex);
    EXPECT_TRUE(shared->stopped);
}
