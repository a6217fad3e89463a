/*
 * Exercises the scheduler against a live Qt event loop in real time: one-shot, wall-clock and
 * repeating timers, nested pauses, work handed over by other threads, and callbacks that throw.
 * Most callbacks append a name to a shared vector, and a test spins the loop with runUntil or
 * runFor before comparing that vector with the expected order. Timers and posted work run only
 * while the loop is spun, so an expectation placed before the spin checks that the call itself ran
 * nothing.
 */
#include "platform/qt/system/SchedulerQt.h"

#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "platform/qt/system/ClockQt.h"

#include <QThread>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::SchedulerQt;
using testing_support::runFor;
using testing_support::runUntil;

class SchedulerQtTest : public ::testing::Test {
protected:
    SchedulerQtTest() { testing_support::qtApplication(); }

    // The closure keeps its own copy of the name but only a pointer to the fixture, so it must not
    // run after the fixture is gone.
    std::function<void()> record(const std::string& name) {
        return [this, name] { ran.push_back(name); };
    }

    testing_support::RecordingLog log;
    // Built from log, so log has to stay declared above it.
    SchedulerQt scheduler{log};
    std::vector<std::string> ran;
};

TEST_F(SchedulerQtTest, TimersRunInOrderOfTheirDueTime) {
    // Delays of 60, 20 and 40 ms are scheduled out of order. The two zero delays fall due together
    // and must keep the order of their calls.
    scheduler.scheduleOnce(0.06, record("third"));
    scheduler.scheduleOnce(0.02, record("first"));
    scheduler.scheduleOnce(0.04, record("second"));
    scheduler.scheduleOnce(0, record("now-a"));
    scheduler.scheduleOnce(0, record("now-b"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 5; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"now-a", "now-b", "first", "second", "third"}));
}

TEST_F(SchedulerQtTest, ATimerNeverRunsInsideTheCallThatSchedulesIt) {
    scheduler.scheduleOnce(0, record("once"));
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(runUntil([&] { return !ran.empty(); }));
}

TEST_F(SchedulerQtTest, ACancelledTimerDoesNotRun) {
    const auto cancelled = scheduler.scheduleOnce(0.01, record("cancelled"));
    // Due 40 ms after the cancelled one, so by the time this has run, a timer that had survived
    // its cancel would already be in ran.
    scheduler.scheduleOnce(0.05, record("kept"));
    scheduler.cancel(cancelled);
    scheduler.cancel(cancelled); // twice: nothing
    scheduler.cancel(123456);    // unknown: nothing
    ASSERT_TRUE(runUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, std::vector<std::string>{"kept"});
}

// The tick's sleeping clock: a wall-clock instant, never run before it, as one timerfd the kernel
// cancels when the clock is set (TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET in its fdinfo).
TEST_F(SchedulerQtTest, AWallClockTimerRunsAtItsInstantAndListensForClockChanges) {
    platform::ClockQt clock;
    const plist::Date when{clock.now().secondsSince2001 + 0.05};
    std::optional<plist::Date> ranAt;
    scheduler.scheduleAt(when, [&] { ranAt = clock.now(); });
    const auto cancelled = scheduler.scheduleAt(when, record("cancelled"));
    // An instant an hour ago still gets a timer instead of running inside the call, so it counts
    // among the armed ones below.
    scheduler.scheduleAt(plist::Date{when.secondsSince2001 - 3600}, record("past"));

    int armed = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a descriptor that cannot be read as a link gives an empty path and
        // is skipped instead of throwing.
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error).string() != "anon_inode:[timerfd]")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + fd.path().filename().string());
        std::string text((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
        // Clock 0 is CLOCK_REALTIME, and flags 03 are the absolute and cancel-on-set bits together
        // (1 | 2).
        if (text.find("clockid: 0\n") != std::string::npos &&
            text.find("settime flags: 03\n") != std::string::npos)
            ++armed;
    }
    // One each for the observed, the cancelled and the past timer. The loop has not been spun yet,
    // so the past one is still armed.
    EXPECT_EQ(armed, 3);

    scheduler.cancel(cancelled);
    ASSERT_TRUE(runUntil([&] { return ranAt.has_value(); }));
    EXPECT_GE(ranAt->secondsSince2001, when.secondsSince2001);
    EXPECT_EQ(ran, std::vector<std::string>{"past"});
    // The cancelled timer shared its instant with the observed one and could be just behind it,
    // hence the extra 30 ms.
    runFor(30);
    EXPECT_EQ(ran, std::vector<std::string>{"past"});
}

TEST_F(SchedulerQtTest, ARepeatingTimerRunsUntilItCancelsItself) {
    int runs = 0;
    // Captured by reference, because the callback needs an id that exists only once
    // scheduleRepeating has returned.
    services::Scheduler::TimerId id = 0;
    id = scheduler.scheduleRepeating(0.005, [&] {
        if (++runs == 3)
            scheduler.cancel(id);
    });
    ASSERT_TRUE(runUntil([&] { return runs == 3; }));
    // Twelve more periods of 5 ms, enough for a failed cancel to show.
    runFor(60);
    EXPECT_EQ(runs, 3);
}

TEST_F(SchedulerQtTest, CancellingAFinishedOneShotDoesNothing) {
    const auto id = scheduler.scheduleOnce(0, record("once"));
    ASSERT_TRUE(runUntil([&] { return !ran.empty(); }));
    scheduler.cancel(id);
    // Shows that cancelling the finished id did not hit a timer scheduled afterwards.
    scheduler.scheduleOnce(0, record("next"));
    ASSERT_TRUE(runUntil([&] { return ran.size() == 2; }));
}

TEST_F(SchedulerQtTest, DueTimersWaitForTheEndOfAPauseAndRunInTheOrderTheyCameDue) {
    scheduler.setPaused(true);
    // Scheduled first but due last, so the order of scheduling and the order of falling due can be
    // told apart. Both fall due within the 80 ms of the pause.
    scheduler.scheduleOnce(0.03, record("later"));
    scheduler.scheduleOnce(0, record("sooner"));
    const auto cancelled = scheduler.scheduleOnce(0, record("cancelled while waiting"));
    runFor(80);
    EXPECT_TRUE(ran.empty());
    // Already due and held back, yet it must still be possible to cancel it.
    scheduler.cancel(cancelled);

    scheduler.setPaused(false);
    EXPECT_TRUE(ran.empty()) << "the code that ended the pause goes on first";
    ASSERT_TRUE(runUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"sooner", "later"}));
}

TEST_F(SchedulerQtTest, PausesNestAndAnUnmatchedResumeIsIgnored) {
    scheduler.setPaused(false); // unmatched: must not let a later single pause end early
    scheduler.setPaused(true);
    scheduler.setPaused(true);
    scheduler.scheduleOnce(0, record("waited"));
    scheduler.setPaused(false);
    runFor(50);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(scheduler.paused());
    scheduler.setPaused(false);
    ASSERT_TRUE(runUntil([&] { return !ran.empty(); }));
}

TEST_F(SchedulerQtTest, ARepeatingTimerDueDuringAPauseRunsOnceAfterItThenKeepsRepeating) {
    int runs = 0;
    scheduler.setPaused(true);
    scheduler.scheduleRepeating(0.01, [&] { ++runs; });
    runFor(80); // several periods
    EXPECT_EQ(runs, 0);
    scheduler.setPaused(false);
    ASSERT_TRUE(runUntil([&] { return runs >= 3; }));
}

TEST_F(SchedulerQtTest, RunOnMainFromAWorkerRunsOnTheMainThreadAndReturnsAfterIt) {
    QThread* const mainThread = QThread::currentThread();
    // Atomic because the main thread polls it while the worker writes it. The plain variables rely
    // on runOnMain returning only after the work is done.
    std::atomic<bool> finished = false;
    bool ranOnMain = false;
    int result = 0;
    int seenByWorker = -1;
    std::thread worker([&] {
        scheduler.runOnMain([&] {
            ranOnMain = QThread::currentThread() == mainThread;
            result = 42;
        });
        seenByWorker = result;
        finished = true;
    });
    // The loop must spin before the join: the worker is blocked until the main thread runs its
    // work. The join comes before the assertion, since leaving the test with a joinable
    // std::thread would terminate the process.
    const bool done = runUntil([&] { return finished.load(); });
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(seenByWorker, 42);
}

TEST_F(SchedulerQtTest, RunOnMainHandsAnExceptionBackToTheWorker) {
    std::atomic<bool> finished = false;
    std::string caught;
    std::thread worker([&] {
        try {
            scheduler.runOnMain([] { throw std::runtime_error("from the main thread"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        finished = true;
    });
    const bool done = runUntil([&] { return finished.load(); });
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(caught, "from the main thread");
}

TEST_F(SchedulerQtTest, RunOnMainOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    // No loop is spun here, so the work must run inside the call. Queuing it and waiting would
    // block the main thread on itself.
    scheduler.runOnMain([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(SchedulerQtTest, PostedWorkRunsLaterOnTheMainThreadInOrder) {
    QThread* const mainThread = QThread::currentThread();
    std::vector<bool> onMain;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            scheduler.post([&, i] {
                onMain.push_back(QThread::currentThread() == mainThread);
                ran.push_back(std::to_string(i));
            });
    });
    // Joining before any spin shows that post does not wait for its work, and puts the worker's
    // three items ahead of the one from main. Only the main thread touches ran, so it needs no
    // lock.
    worker.join();
    scheduler.post(record("from main"));
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(runUntil([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"0", "1", "2", "from main"}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
}

TEST_F(SchedulerQtTest, AnExceptionFromATimerOrPostedWorkIsLoggedAndTheLoopGoesOn) {
    scheduler.scheduleOnce(0, [] { throw std::runtime_error("timer failed"); });
    scheduler.post([] { throw std::runtime_error("posted failed"); });
    // Due after both failures, so its run shows that the loop outlived them.
    scheduler.scheduleOnce(0.01, record("after"));
    ASSERT_TRUE(runUntil([&] { return !ran.empty(); }));
    EXPECT_TRUE(log.anyContains("timer failed"));
    EXPECT_TRUE(log.anyContains("posted failed"));
}

} // namespace
