#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace services {
class Log;
class Scheduler;
} // namespace services

// Background work, one way: a task runs on a sequence (tasks of one sequence in order, never two at
// once; sequences beside each other), and its outcome is posted back to the main thread only while its
// owner lives. A task that throws is logged once and its owner told of a failure. Quitting waits for all
// sequences together, at most the runner's deadline; a task still running then is left behind with
// what it owns, and nothing it does afterwards reaches the main thread.
namespace tasks {

// The quit deadline shared by every sequence of a runner.
inline constexpr std::chrono::milliseconds kQuitDeadline{2000};

namespace detail {
struct StopState;
struct RunnerCore;
struct SequenceState;
} // namespace detail

// What a task sees of its owner's stop: the owner was destroyed or revoked, or the runner is quitting.
// Copies share one state; a default token never stops.
class StopToken {
public:
    StopToken() = default;
    bool stopRequested() const noexcept;
    // For code that polls a flag of its own kind (a libcurl progress callback, a loop over sources).
    const std::atomic<bool>& flag() const noexcept;

private:
    friend class Owner;
    friend class StopHook;
    friend struct detail::SequenceState;
    explicit StopToken(std::shared_ptr<detail::StopState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::StopState> state_;
};

// Brings a stop to a call that blocks where polling cannot reach (a GCancellable, a socket to shut):
// action runs once, on the thread that asks for the stop, or at once here when it was already asked.
// Destroying the hook unregisters it; once its destructor returns the action is not running and never
// runs. Keep the action short: stops wait for it.
class StopHook {
public:
    StopHook() = default;
    StopHook(const StopToken& token, std::function<void()> action);
    ~StopHook();
    StopHook(StopHook&& other) noexcept;
    StopHook& operator=(StopHook&& other) noexcept;
    StopHook(const StopHook&) = delete;
    StopHook& operator=(const StopHook&) = delete;

private:
    void reset();
    std::shared_ptr<detail::StopState> state_;
    std::uint64_t id_ = 0;
};

// The one liveness idiom: an object that posts work holds an Owner (as its last member, so it goes
// first); replies to it run only while it lives. Destroying (or revoking) it asks its tasks to stop and
// drops their replies. Used on the main thread.
class Owner {
public:
    Owner();
    ~Owner();
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    // From now on replies are dropped and tasks see a stop, as after destruction.
    void revoke();
    bool alive() const noexcept;
    StopToken token() const { return StopToken(state_); }

    // A main-thread callback that does nothing once the owner is gone (an answer from the keyring, a
    // service's change notice passed through the scheduler).
    template <class F> auto guard(F f) const {
        return [state = std::weak_ptr<detail::StopState>(state_), f = std::move(f)](auto&&... args) mutable {
            if (auto s = state.lock(); s && !stopped(*s))
                f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    friend class Sequence;
    static bool stopped(const detail::StopState& state) noexcept;
    std::shared_ptr<detail::StopState> state_;
};

// A task's outcome as its reply sees it: the value, or the failure (the exception's text).
template <class R> struct Outcome {
    std::optional<R> value;
    std::string failure;
    bool ok() const { return value.has_value(); }
};
template <> struct Outcome<void> {
    bool succeeded = true;
    std::string failure;
    bool ok() const { return succeeded; }
};

// A handle on one sequence of a runner; copies name the same sequence. A default handle, or one whose
// runner has quit, drops what is posted.
class Sequence {
public:
    Sequence() = default;

    // Runs work(StopToken) on the sequence, then reply(Outcome) on the main thread while owner lives.
    // What work captures is its own: it may outlive the owner, and even the runner. Work of an owner
    // that is gone is not started (except on an AtQuit::finish sequence).
    template <class Work, class Reply> void post(const Owner& owner, Work work, Reply reply) {
        using R = std::invoke_result_t<Work&, const StopToken&>;
        enqueue(owner,
                [work = std::move(work), reply = std::move(reply)](
                    const StopToken& stop, std::string& failure) mutable -> std::function<void()> {
                    Outcome<R> outcome;
                    try {
                        if constexpr (std::is_void_v<R>)
                            work(stop);
                        else
                            outcome.value.emplace(work(stop));
                    } catch (const std::exception& e) {
                        failure = e.what();
                    } catch (...) {
                        failure = "an unknown exception";
                    }
                    if (!failure.empty()) {
                        if constexpr (std::is_void_v<R>)
                            outcome.succeeded = false;
                        outcome.failure = failure;
                    }
                    return [reply = std::move(reply), outcome = std::move(outcome)]() mutable {
                        reply(std::move(outcome));
                    };
                });
    }
    // Work whose only outcome is done: a failure is logged, nobody else is told.
    template <class Work> void post(const Owner& owner, Work work) {
        post(owner, std::move(work), [](auto&&) {});
    }

    // Tasks queued or running: a caller with several sequences picks an idle one.
    std::size_t pending() const;
    explicit operator bool() const { return static_cast<bool>(state_); }

    // A queued task: runs its work, returns the reply for the main thread, fills failure when it threw.
    using Job = std::function<std::function<void()>(const StopToken&, std::string& failure)>;

private:
    friend class TaskRunner;
    explicit Sequence(std::shared_ptr<detail::SequenceState> state) : state_(std::move(state)) {}
    void enqueue(const Owner& owner, Job job);
    std::shared_ptr<detail::SequenceState> state_;
};

class TaskRunner {
public:
    // Starts the thread that drains a sequence while it has work (by default a thread of its own, which
    // ends when the sequence is empty). Tests hand in their own, to run sequences in virtual time.
    using Launcher = std::function<void(std::function<void()> drain)>;

    // Replies and failure lines go through scheduler.post; both must outlive the runner.
    TaskRunner(services::Scheduler& scheduler, services::Log& log,
               std::chrono::milliseconds deadline = kQuitDeadline, Launcher launcher = {});
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // What quitting does with a sequence's queued tasks.
    enum class AtQuit {
        drop,   // never started (a transfer, a reading: worth nothing once the program goes)
        finish, // still run, within the deadline, even when their owner is gone (a save)
    };
    // A new sequence; name is for the log.
    Sequence sequence(std::string name, AtQuit atQuit = AtQuit::drop);

    // Quits, on the main thread: queued tasks are dropped (but those of AtQuit::finish sequences),
    // every owner's tasks are asked to stop, and it returns once the running and finishing ones have
    // returned or the deadline has passed (those left behind are named in one log line). From then on
    // no task reaches the scheduler or the log. Called again, it does nothing.
    void shutdown();
    bool quitting() const;
    // When quitting has to be over: fixed by the first call (or by shutdown()) at now plus the deadline,
    // so a wait at quit before shutdown (the last save) and shutdown's own share the one deadline. Only
    // for waits at quit: a runner that goes on afterwards keeps the moment fixed.
    std::chrono::steady_clock::time_point quitBy();
    std::chrono::milliseconds deadline() const { return deadline_; }
    // Tasks running right now, on any sequence.
    int running() const;

private:
    std::shared_ptr<detail::RunnerCore> core_;
    std::chrono::milliseconds deadline_;
};

} // namespace tasks
