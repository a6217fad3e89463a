/*
 * Drives background tasks in two ways: by hand, with a launcher and scheduler that act only when
 * the test says so, and on real threads with a loop. A task is posted to a sequence together with
 * an owner; a drain runs it, and its outcome goes back through the scheduler to the reply, which
 * is dropped if the owner is gone. In the hand-driven tests threads.runAll() runs the tasks and
 * scheduler.runPosted() delivers the replies, so where these calls stand decides what each test
 * shows. The real-thread tests hold a task at a Gate while the owner goes or the runner quits.
 */
#include "tasks/TaskRunner.h"

#include "LoopScheduler.h"
#include "ManualClock.h"
#include "ManualLauncher.h"
#include "ManualScheduler.h"
#include "RecordingLog.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace testing_support;

namespace {

// Members are built from top to bottom and destroyed in reverse, so the order matters: the
// scheduler takes the clock, and the runner takes the scheduler, the log and the launcher. The
// runner has to stay last, so that it ends while everything it was given still exists.
struct VirtualRunner : ::testing::Test {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    RecordingLog log;
    ManualLauncher threads;
    tasks::TaskRunner runner{scheduler, log, tasks::kQuitDeadline, threads.launcher()};
};

// A gate a real-thread task waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    // Both flags are guarded by the mutex and only ever go from false to true, so a gate serves
    // once.
    bool open = false;
    bool reached = false;
    // Waiting gives the mutex up, which lets the test thread in to read reached or set open. If
    // release() came first, open is already true and the task walks straight through.
    void pass() {
        std::unique_lock lock(mutex);
        reached = true;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    // Once this returns, the task is running and no longer queued, a difference the quitting tests
    // depend on.
    void waitReached() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return reached; });
    }
    // Both sides share one condition variable. Each waits with its own condition, so a wake-up
    // meant for the other side only makes it look again.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

} // namespace

TEST_F(VirtualRunner, TasksOfASequenceRunInOrderAndRepliesComeBackInOrderOnTheMainThread) {
    tasks::Owner owner;
    auto sequence = runner.sequence("test");
    std::vector<int> ran;
    std::vector<int> replies;
    // Each task copies i, because the loop variable has moved on by the time the drain runs.
    for (int i = 0; i < 3; ++i)
        sequence.post(
            owner,
            [&ran, i](const tasks::StopToken&) {
                ran.push_back(i);
                return i * 10;
            },
            [&replies](tasks::Outcome<int> o) { replies.push_back(*o.value); });
    EXPECT_EQ(threads.drains.size(), 1u); // one drain per sequence, however much is queued
    // Posting only queues: the launcher holds the drain back until runAll(), so all three tasks
    // still count as pending.
    EXPECT_EQ(sequence.pending(), 3u);
    threads.runAll();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(replies.empty()); // only through the scheduler
    scheduler.runPosted();
    // Each reply carries ten times its task's number, so this checks both the order and that no
    // reply received another task's result.
    EXPECT_EQ(replies, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(sequence.pending(), 0u);
}

TEST_F(VirtualRunner, AReplyToAnOwnerThatIsGoneIsDroppedAndItsQueuedWorkNeverStarts) {
    auto sequence = runner.sequence("test");
    bool replied = false;
    bool queuedRan = false;
    {
        tasks::Owner owner;
        sequence.post(
            owner, [](const tasks::StopToken&) { return 1; },
            [&replied](tasks::Outcome<int>) { replied = true; });
        threads.runAll(); // finished while the owner lived: its reply is on the way
        sequence.post(owner, [&queuedRan](const tasks::StopToken&) { queuedRan = true; });
    }
    // The owner has now gone with one reply undelivered and one task unstarted. These two calls
    // give each its chance, so the flags stay false because the work was dropped, not because
    // nobody asked for it.
    threads.runAll();
    scheduler.runPosted();
    EXPECT_FALSE(replied);
    EXPECT_FALSE(queuedRan);

    // Revoking has the same effect as destruction while the owner object itself still exists.
    tasks::Owner revoked;
    revoked.revoke();
    bool ran = false;
    sequence.post(revoked, [&ran](const tasks::StopToken&) { ran = true; });
    threads.runAll();
    EXPECT_FALSE(ran); // work posted by a revoked owner never starts
}

TEST_F(VirtualRunner, AnExceptionIsLoggedOnceAndReportedToTheOwnerAsAFailure) {
    tasks::Owner owner;
    auto sequence = runner.sequence("mail");
    std::vector<tasks::Outcome<int>> outcomes;
    std::optional<tasks::Outcome<void>> voidOutcome;
    // The return type is spelled out because a lambda that only throws would be deduced as void,
    // and the reply expects an Outcome<int>.
    sequence.post(
        owner, [](const tasks::StopToken&) -> int { throw std::runtime_error("disk on fire"); },
        [&](tasks::Outcome<int> o) { outcomes.push_back(std::move(o)); });
    // An int has no what() to quote, so the failure gets a fixed text instead. The lambda is
    // deduced as void, which matches the Outcome<void> of the reply.
    sequence.post(
        owner, [](const tasks::StopToken&) { throw 42; },
        [&](tasks::Outcome<void> o) { voidOutcome = std::move(o); });
    sequence.post(
        owner, [](const tasks::StopToken&) { return 7; },
        [&](tasks::Outcome<int> o) { outcomes.push_back(std::move(o)); });
    threads.runAll();
    scheduler.runPosted();
    // Two and not three, since the void outcome goes to its own variable. The test must stop here
    // on a mismatch because the next lines index both entries.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_FALSE(outcomes[0].ok());
    EXPECT_EQ(outcomes[0].failure, "disk on fire");
    EXPECT_TRUE(outcomes[1].ok()); // the sequence goes on after a failure
    EXPECT_EQ(*outcomes[1].value, 7);
    ASSERT_TRUE(voidOutcome);
    EXPECT_FALSE(voidOutcome->ok());
    EXPECT_EQ(voidOutcome->failure, "an unknown exception");
    // One line per failure, starting with the sequence's name; the third task succeeded and adds
    // none.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"mail: a background task failed: disk on fire",
                                                   "mail: a background task failed: an unknown exception"}));
}

TEST_F(VirtualRunner, AFailureIsLoggedEvenWhenItsOwnerIsGone) {
    auto sequence = runner.sequence("calendar");
    {
        tasks::Owner owner;
        // Posted without a reply, so the log is the only place where this failure can show.
        sequence.post(owner, [](const tasks::StopToken&) { throw std::runtime_error("bad"); });
        threads.runAll();
    }
    scheduler.runPosted();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"calendar: a background task failed: bad"}));
}

TEST_F(VirtualRunner, QuittingDropsQueuedWorkStopsOwnersAndLetsNothingThroughAfterwards) {
    tasks::Owner owner;
    auto sequence = runner.sequence("test");
    bool ran = false;
    bool hooked = false;
    // The test never revokes the owner itself, so this hook can fire only because shutdown() stops
    // the owners it knows from their posted work.
    tasks::StopHook hook(owner.token(), [&hooked] { hooked = true; });
    sequence.post(owner, [&ran](const tasks::StopToken&) { ran = true; });
    // The drain has been launched but not run, so no task is under way and shutdown() has nothing
    // to wait for.
    runner.shutdown();
    EXPECT_TRUE(runner.quitting());
    EXPECT_TRUE(hooked);
    EXPECT_FALSE(owner.alive());
    threads.runAll(); // a drain launched before the quit finds nothing to do
    // Work can try to get in after the quit through an old handle or through a sequence asked for
    // only now; both must drop it.
    sequence.post(owner, [&ran](const tasks::StopToken&) { ran = true; });
    runner.sequence("late").post(owner, [&ran](const tasks::StopToken&) { ran = true; });
    threads.runAll();
    scheduler.runPosted();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.lines.empty()); // nothing was running: nothing left behind
    runner.shutdown();              // again: nothing
}

TEST_F(VirtualRunner, SequencesAreIndependentAndADefaultHandleDropsWork) {
    tasks::Owner owner;
    auto a = runner.sequence("a");
    auto b = runner.sequence("b");
    std::vector<std::string> ran;
    a.post(owner, [&ran](const tasks::StopToken&) { ran.push_back("a"); });
    b.post(owner, [&ran](const tasks::StopToken&) { ran.push_back("b"); });
    EXPECT_EQ(threads.drains.size(), 2u); // each its own thread
    threads.drains[1]();                  // b first: it waits for nothing of a
    EXPECT_EQ(ran, (std::vector<std::string>{"b"}));
    threads.runAll();
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "a"}));

    // A default handle belongs to no runner and tests as false. Posting to it does nothing, so ran
    // keeps its two entries.
    tasks::Sequence none;
    EXPECT_FALSE(none);
    none.post(owner, [&ran](const tasks::StopToken&) { ran.push_back("none"); });
    threads.runAll();
    EXPECT_EQ(ran.size(), 2u);
}

TEST(StopHook, RunsOnceAtTheStopAtOnceWhenAlreadyStoppedAndNeverOnceDropped) {
    int first = 0, dropped = 0, late = 0;
    tasks::Owner owner;
    tasks::StopHook hook(owner.token(), [&first] { ++first; });
    {
        // This hook is destroyed before the stop, which takes its callback off the token.
        tasks::StopHook gone(owner.token(), [&dropped] { ++dropped; });
    }
    // Moving hands the registration over. The count of 2 below is one call from hook and one from
    // target: a lost registration would give 1, a doubled one 3, and the second revoke() adds
    // nothing.
    tasks::StopHook moved(owner.token(), [&first] { ++first; });
    tasks::StopHook target = std::move(moved);
    owner.revoke();
    owner.revoke();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(dropped, 0);
    // The token is already stopped, so the constructor itself runs the callback and late is 1 on
    // the next line.
    tasks::StopHook after(owner.token(), [&late] { ++late; });
    EXPECT_EQ(late, 1);
    EXPECT_TRUE(owner.token().flag().load());
    // A default token has no owner and never stops. Its flag can still be read, and a hook on it
    // is accepted but not called, so late stays at 1.
    tasks::StopToken never;
    EXPECT_FALSE(never.stopRequested());
    EXPECT_FALSE(never.flag().load());
    tasks::StopHook onNothing(never, [&late] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(Owner, GuardedCallbacksDoNothingOnceTheOwnerIsGone) {
    int calls = 0;
    std::function<void(int)> guarded;
    {
        tasks::Owner owner;
        // The wrapper outlives the owner, so it has to notice the owner's end by itself. The first
        // call adds 2; the second would make it 7 if it still got through.
        guarded = owner.guard([&calls](int n) { calls += n; });
        guarded(2);
    }
    guarded(5);
    EXPECT_EQ(calls, 2);
}

// On real threads: what ThreadSanitizer watches.

TEST(TaskRunnerThreads, ASequenceRunsItsTasksInOrderNeverTwoAtOnceAndSequencesRunBesideEachOther) {
    LoopScheduler loop;
    RecordingLog log;
    Gate gate; // outlives the runner, whose end waits for the task still leaving the gate
    tasks::TaskRunner runner(loop, log);
    tasks::Owner owner;
    auto ordered = runner.sequence("ordered");
    auto blocked = runner.sequence("blocked");
    blocked.post(owner, [&gate](const tasks::StopToken&) { gate.pass(); });
    // The blocked sequence must really occupy its thread before the other starts, or the test
    // would not show that the two are independent.
    gate.waitReached();

    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> ran; // touched only by the sequence's tasks: one at a time, or TSan says so
    std::vector<int> replies;
    constexpr int kTasks = 200;
    for (int i = 0; i < kTasks; ++i)
        ordered.post(
            owner,
            [&, i](const tasks::StopToken&) {
                // fetch_add returns the value from before the addition, so anything but 0 means
                // another task of this sequence is inside at the same moment.
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                ran.push_back(i);
                if (i % 50 == 0)
                    std::this_thread::sleep_for(
                        std::chrono::milliseconds(2)); // the queue empties and refills
                inside.fetch_sub(1);
                return i;
            },
            [&replies](tasks::Outcome<int> o) { replies.push_back(*o.value); });
    // The loop runs on this thread and delivers the replies here, so replies needs no lock. A
    // reply follows its task, so with all 200 in, ran is complete as well.
    ASSERT_TRUE(loop.runUntil([&] { return replies.size() == kTasks; }, 30));
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < kTasks; ++i) {
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(replies[static_cast<std::size_t>(i)], i);
    }
    gate.release(); // the other sequence was stuck all along, and delayed none of this
}

TEST(TaskRunnerThreads, TheOwnerGoneWhileItsTaskRunsGetsNoReply) {
    LoopScheduler loop;
    RecordingLog log;
    Gate gate;
    tasks::TaskRunner runner(loop, log);
    auto sequence = runner.sequence("test");
    std::atomic<bool> stopSeen{false};
    bool replied = false;
    // Held by pointer so that the owner can be destroyed in mid-test, while its task waits at the
    // gate.
    auto owner = std::make_unique<tasks::Owner>();
    sequence.post(
        *owner,
        [&](const tasks::StopToken& stop) {
            gate.pass();
            stopSeen = stop.stopRequested();
            return 1;
        },
        [&replied](tasks::Outcome<int>) { replied = true; });
    gate.waitReached();
    // The owner has to go before the gate opens. Only then does the task see the stop, and only
    // then does its result arrive with nobody left to receive it.
    owner.reset();
    gate.release();
    // Replies of one sequence come in order, so once the marker's reply is here, the first task's
    // reply would have come already. That proves its absence without a guessed waiting time.
    tasks::Owner marker;
    bool markerReplied = false;
    sequence.post(
        marker, [](const tasks::StopToken&) {}, [&](tasks::Outcome<void>) { markerReplied = true; });
    ASSERT_TRUE(loop.runUntil([&] { return markerReplied; }, 10));
    EXPECT_FALSE(replied);
    EXPECT_TRUE(stopSeen);
}

TEST(TaskRunnerThreads, AnExceptionOnAWorkerIsAFailureForTheOwner) {
    LoopScheduler loop;
    RecordingLog log;
    tasks::TaskRunner runner(loop, log);
    tasks::Owner owner;
    std::optional<tasks::Outcome<std::string>> outcome;
    runner.sequence("sound").post(
        owner, [](const tasks::StopToken&) -> std::string { throw std::runtime_error("no device"); },
        [&](tasks::Outcome<std::string> o) { outcome = std::move(o); });
    // The outcome and the log line are both waited for, so the test does not depend on which
    // arrives first.
    ASSERT_TRUE(loop.runUntil([&] { return outcome.has_value() && !log.lines.empty(); }, 10));
    EXPECT_EQ(outcome->failure, "no device");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"sound: a background task failed: no device"}));
}

TEST(TaskRunnerThreads, QuittingLeavesATaskThatHangsPastTheDeadlineBehindSafely) {
    auto hung = std::make_shared<Gate>(); // shared with the task, which outlives the test's scope
    std::atomic<bool> interruptibleStopped{false};
    std::atomic<bool> interruptibleWaiting{false};
    // On the heap so that both can be destroyed before the hung task is let go.
    auto loop = std::make_unique<LoopScheduler>();
    auto log = std::make_unique<RecordingLog>();
    {
        tasks::TaskRunner runner(*loop, *log, std::chrono::milliseconds(300));
        tasks::Owner owner;
        auto state = std::make_shared<std::vector<int>>(); // what the hung task owns outlives everything
        // This task captures only shared pointers, by value. A reference to a local would dangle,
        // since the task goes on after this block has ended.
        runner.sequence("deaf").post(
            owner,
            [state, hung](const tasks::StopToken&) {
                hung->pass(); // deaf to the stop
                state->push_back(1);
                return 1;
            },
            [](tasks::Outcome<int>) { ADD_FAILURE() << "a reply after the quit"; });
        // One that hears the stop through its hook returns within the deadline.
        runner.sequence("interruptible").post(owner, [&](const tasks::StopToken& stop) {
            std::mutex m;
            std::condition_variable cv;
            bool woken = false;
            // The order of these locals matters: the lock is released first, then the hook goes,
            // and only then the mutex and condition variable that its callback uses.
            tasks::StopHook hook(stop, [&] {
                std::lock_guard lock(m);
                woken = true;
                cv.notify_all();
            });
            std::unique_lock lock(m);
            interruptibleWaiting = true;
            cv.wait(lock, [&] { return woken; });
            interruptibleStopped = true;
        });
        // Both tasks must be running before the quit; one still queued would just be dropped and
        // would test nothing.
        hung->waitReached();
        while (!interruptibleWaiting)
            std::this_thread::yield();
        runner.shutdown();
        EXPECT_TRUE(interruptibleStopped);
        // Only the deaf task is still counted, and only its sequence is named in the log.
        EXPECT_EQ(runner.running(), 1);
        EXPECT_EQ(log->lines, (std::vector<std::string>{
                                  "Background work did not stop in time; Dorvane quits without it: deaf"}));
    }
    // The runner, its owner, the scheduler and the log are gone; the task comes back to none of them.
    loop.reset();
    log.reset();
    hung->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // its thread ends on its own
}

TEST(TaskRunnerThreads, QuittingFinishesTheQueuedWorkOfAFinishingSequenceEvenWithItsOwnerGone) {
    LoopScheduler loop;
    RecordingLog log;
    auto writes = std::make_shared<std::vector<int>>(); // only the sequence touches it until the quit
    {
        tasks::TaskRunner runner(loop, log);
        // With AtQuit::finish the queue is worked off during shutdown(), while the reading
        // sequence below uses the default and may lose what has not started.
        auto saves = runner.sequence("settings", tasks::TaskRunner::AtQuit::finish);
        auto reads = runner.sequence("reading");
        auto gate = std::make_shared<Gate>();
        bool readRan = false;
        {
            // The owner goes while the first save waits at the gate and three writes are queued
            // behind it. On an ordinary sequence those writes would never start.
            tasks::Owner owner;
            saves.post(owner, [gate](const tasks::StopToken&) { gate->pass(); });
            for (int i = 0; i < 3; ++i)
                saves.post(
                    owner,
                    [writes, i](const tasks::StopToken&) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        writes->push_back(i);
                    },
                    [](tasks::Outcome<void>) { ADD_FAILURE() << "a reply to an owner that is gone"; });
            reads.post(owner, [gate, &readRan](const tasks::StopToken&) { readRan = true; });
            gate->waitReached();
        }
        // shutdown() blocks this thread, so another one has to open the gate. The delay makes it
        // likely that the quit is already waiting by then, and the shared pointer keeps the gate
        // alive for the detached thread.
        std::thread([gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate->release();
        }).detach();
        runner.shutdown();
        // The three writes are over once shutdown() has returned, so the vector can be read
        // without a lock.
        EXPECT_EQ(*writes, (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(log.lines.empty());
        (void)readRan; // the reading may have run before the quit, or been dropped: either is fine
    }
    // Runs the loop a little longer, so that a reply posted by mistake would be delivered and
    // reach its ADD_FAILURE.
    loop.runUntil([] { return false; }, 0.05);
}

TEST(TaskRunnerThreads, FinishingWorkThatOutlastsTheDeadlineIsLeftBehindToo) {
    LoopScheduler loop;
    RecordingLog log;
    auto gate = std::make_shared<Gate>();
    {
        tasks::TaskRunner runner(loop, log, std::chrono::milliseconds(100));
        tasks::Owner owner;
        auto saves = runner.sequence("settings", tasks::TaskRunner::AtQuit::finish);
        saves.post(owner, [gate](const tasks::StopToken&) { gate->pass(); });
        // This one waits behind the task at the gate and cannot start before the 100 ms are over.
        // The log below still names the sequence once, not once per task.
        saves.post(owner, [](const tasks::StopToken&) {});
        gate->waitReached();
        runner.shutdown();
        EXPECT_EQ(log.lines,
                  (std::vector<std::string>{
                      "Background work did not stop in time; Dorvane quits without it: settings"}));
    }
    // The task shares the gate, so it can still be let go after the runner has ended.
    gate->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}
