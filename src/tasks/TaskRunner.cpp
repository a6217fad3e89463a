#include "tasks/TaskRunner.h"

#include "platform/services/Log.h"
#include "platform/services/Scheduler.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tasks {

namespace detail {

struct StopState {
    std::atomic<bool> stopped{false};
    std::mutex mutex; // guards hooks; held while they run, so an unregistered hook is never running
    std::map<std::uint64_t, std::function<void()>> hooks;
    std::uint64_t nextHook = 1;

    void request() {
        std::lock_guard lock(mutex);
        if (stopped.exchange(true))
            return;
        for (auto& [id, action] : hooks)
            action();
        hooks.clear();
    }
};

// Shared by the runner, its sequences and every thread draining one: a thread left behind at quit
// keeps it alive, and finds it closed.
struct RunnerCore {
    services::Scheduler* scheduler = nullptr;
    services::Log* log = nullptr;
    TaskRunner::Launcher launcher;

    mutable std::mutex mutex;
    std::condition_variable idle;
    bool closed = false;
    std::optional<std::chrono::steady_clock::time_point> quitBy;
    int running = 0;                         // tasks inside their work now
    int unfinished = 0;                      // tasks of AtQuit::finish sequences not done yet
    std::map<const void*, std::string> busy; // which sequences, for the line naming those left behind
    std::vector<std::weak_ptr<StopState>> owners;
    std::vector<std::weak_ptr<SequenceState>> sequences;
    // Replies and failure lines reach the scheduler only under mutex and while open, so once shutdown()
    // has closed it no task, however late, touches the scheduler or the log.
};

struct SequenceState {
    struct Task {
        std::shared_ptr<StopState> owner;
        Sequence::Job job;
    };

    std::string name;
    std::shared_ptr<RunnerCore> core;
    mutable std::mutex mutex;
    std::deque<Task> queue;
    bool finishAtQuit = false;
    bool draining = false; // a thread drains it now (or has been launched to)
    bool inTask = false;

    // One thread at a time, from launch until the queue is empty.
    static void drain(const std::shared_ptr<SequenceState>& self) {
        RunnerCore& core = *self->core;
        for (;;) {
            Task task;
            {
                std::lock_guard lock(self->mutex);
                if (self->queue.empty()) {
                    self->draining = false;
                    return;
                }
                task = std::move(self->queue.front());
                self->queue.pop_front();
            }
            if (task.owner->stopped.load() && !self->finishAtQuit)
                continue; // its owner went while it waited: never started
            {
                std::unique_lock lock(core.mutex);
                if (core.closed && !self->finishAtQuit) {
                    std::deque<Task> dropped;
                    {
                        std::lock_guard own(self->mutex);
                        dropped.swap(self->queue);
                        self->draining = false;
                    }
                    lock.unlock(); // what they captured may post again, or lock anything
                    return;
                }
                ++core.running;
                core.busy[self.get()] = self->name;
            }
            {
                std::lock_guard lock(self->mutex);
                self->inTask = true;
            }
            std::string failure;
            std::function<void()> reply = task.job(StopToken(task.owner), failure);
            {
                std::lock_guard lock(self->mutex);
                self->inTask = false;
            }
            task.job = nullptr; // what the work captured goes here, on its own thread
            std::unique_lock lock(core.mutex);
            if (!core.closed) {
                if (!failure.empty())
                    core.scheduler->post([log = core.log, line = self->name + ": a background task failed: " +
                                                                 failure] { log->line(line); });
                core.scheduler->post([owner = task.owner, reply = std::move(reply)]() mutable {
                    if (!owner->stopped.load())
                        reply();
                });
            }
            --core.running;
            if (self->finishAtQuit)
                --core.unfinished;
            core.busy.erase(self.get());
            core.idle.notify_all();
            lock.unlock();
            reply = nullptr; // left behind at quit: dropped here, outside the runner's lock
        }
    }
};

} // namespace detail

// StopToken, StopHook

bool StopToken::stopRequested() const noexcept {
    return state_ && state_->stopped.load();
}

const std::atomic<bool>& StopToken::flag() const noexcept {
    static const std::atomic<bool> never{false};
    return state_ ? state_->stopped : never;
}

StopHook::StopHook(const StopToken& token, std::function<void()> action) {
    if (!token.state_)
        return;
    std::unique_lock lock(token.state_->mutex);
    if (token.state_->stopped.load()) {
        lock.unlock();
        action();
        return;
    }
    state_ = token.state_;
    id_ = state_->nextHook++;
    state_->hooks.emplace(id_, std::move(action));
}

StopHook::~StopHook() {
    reset();
}

StopHook::StopHook(StopHook&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

StopHook& StopHook::operator=(StopHook&& other) noexcept {
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void StopHook::reset() {
    if (!state_)
        return;
    std::function<void()> dropped;
    {
        std::lock_guard lock(state_->mutex);
        if (auto it = state_->hooks.find(id_); it != state_->hooks.end()) {
            dropped = std::move(it->second);
            state_->hooks.erase(it);
        }
    }
    state_.reset();
}

// Owner

Owner::Owner() : state_(std::make_shared<detail::StopState>()) {}

Owner::~Owner() {
    revoke();
}

void Owner::revoke() {
    state_->request();
}

bool Owner::alive() const noexcept {
    return !state_->stopped.load();
}

bool Owner::stopped(const detail::StopState& state) noexcept {
    return state.stopped.load();
}

// Sequence

void Sequence::enqueue(const Owner& owner, Job job) {
    if (!state_ || !owner.alive())
        return;
    detail::RunnerCore& core = *state_->core;
    std::unique_lock lock(core.mutex);
    if (core.closed)
        return;
    // Known to the runner, so quitting reaches its tasks too.
    std::erase_if(core.owners, [](const auto& o) { return o.expired(); });
    if (std::none_of(core.owners.begin(), core.owners.end(),
                     [&](const auto& o) { return o.lock() == owner.state_; }))
        core.owners.push_back(owner.state_);
    bool launch = false;
    {
        std::lock_guard own(state_->mutex);
        state_->queue.push_back({owner.state_, std::move(job)});
        if (state_->finishAtQuit)
            ++core.unfinished;
        launch = !std::exchange(state_->draining, true);
    }
    lock.unlock();
    if (launch)
        core.launcher([state = state_] { detail::SequenceState::drain(state); });
}

std::size_t Sequence::pending() const {
    if (!state_)
        return 0;
    std::lock_guard lock(state_->mutex);
    return state_->queue.size() + (state_->inTask ? 1 : 0);
}

// TaskRunner

TaskRunner::TaskRunner(services::Scheduler& scheduler, services::Log& log, std::chrono::milliseconds deadline,
                       Launcher launcher)
    : core_(std::make_shared<detail::RunnerCore>()), deadline_(deadline) {
    core_->scheduler = &scheduler;
    core_->log = &log;
    core_->launcher = launcher ? std::move(launcher)
                               : [](std::function<void()> drain) { std::thread(std::move(drain)).detach(); };
}

TaskRunner::~TaskRunner() {
    shutdown();
}

Sequence TaskRunner::sequence(std::string name, AtQuit atQuit) {
    auto state = std::make_shared<detail::SequenceState>();
    state->name = std::move(name);
    state->finishAtQuit = atQuit == AtQuit::finish;
    state->core = core_;
    std::lock_guard lock(core_->mutex);
    std::erase_if(core_->sequences, [](const auto& s) { return s.expired(); });
    core_->sequences.push_back(state);
    return Sequence(std::move(state));
}

std::chrono::steady_clock::time_point TaskRunner::quitBy() {
    std::lock_guard lock(core_->mutex);
    if (!core_->quitBy)
        core_->quitBy = std::chrono::steady_clock::now() + deadline_;
    return *core_->quitBy;
}

void TaskRunner::shutdown() {
    const auto until = quitBy();
    std::vector<std::shared_ptr<detail::StopState>> owners;
    std::vector<std::shared_ptr<detail::SequenceState>> sequences;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->closed)
            return;
        core_->closed = true;
        for (const auto& o : core_->owners)
            if (auto s = o.lock())
                owners.push_back(std::move(s));
        for (const auto& q : core_->sequences)
            if (auto s = q.lock())
                sequences.push_back(std::move(s));
    }
    // Dropped here, on the main thread, where what they captured was made.
    std::vector<detail::SequenceState::Task> dropped;
    for (const auto& s : sequences) {
        if (s->finishAtQuit)
            continue;
        std::lock_guard lock(s->mutex);
        for (auto& task : s->queue)
            dropped.push_back(std::move(task));
        s->queue.clear();
    }
    dropped.clear();
    for (const auto& o : owners)
        o->request();
    std::unique_lock lock(core_->mutex);
    if (core_->idle.wait_until(lock, until, [this] { return core_->running == 0 && core_->unfinished == 0; }))
        return;
    std::string names;
    for (const auto& [sequence, name] : core_->busy)
        names += (names.empty() ? "" : ", ") + name;
    if (core_->busy.empty() && core_->unfinished > 0)
        names = "work still queued to finish";
    lock.unlock();
    // Each keeps its sequence and the runner's core alive, and finds the runner closed when it returns.
    core_->log->line("Background work did not stop in time; Dorvane quits without it: " + names);
}

bool TaskRunner::quitting() const {
    std::lock_guard lock(core_->mutex);
    return core_->closed;
}

int TaskRunner::running() const {
    std::lock_guard lock(core_->mutex);
    return core_->running;
}

} // namespace tasks
