#pragma once

#include "platform/services/Scheduler.h"
#include "sync/CloudStore.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace cloudsync {

// Runs a blocking store on one worker thread, one operation at a time, and hands each answer to the
// main thread through the scheduler. The main thread never waits for the worker: an operation that has
// not answered within the time-out is answered "unavailable" (and so is every later one until it does),
// and destroying the store leaves a worker stuck in a call that does not return (a dead share) behind,
// to end by itself; its answers are dropped.
class WorkerCloudStore : public CloudStore {
public:
    // timeoutSeconds 0: the backend has time-outs of its own.
    WorkerCloudStore(services::Scheduler& scheduler, std::unique_ptr<CloudBackend> backend,
                     double timeoutSeconds = 0, std::string name = "the store");
    ~WorkerCloudStore() override;
    WorkerCloudStore(const WorkerCloudStore&) = delete;
    WorkerCloudStore& operator=(const WorkerCloudStore&) = delete;

    void query(Done done) override;
    void fetch(Done done) override;
    void save(CloudRecord record, bool create, std::vector<std::string> resolved, Done done) override;

    // The backend, for settings that may change while it runs (through its own atomics).
    CloudBackend& backend() { return *backend_; }

private:
    using Job = std::function<CloudAnswer(CloudBackend&)>;
    struct Pending {
        Done done;
        std::optional<services::Scheduler::TimerId> timer;
    };
    // What the worker thread shares with the store; it outlives a store destroyed while a call hangs.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::pair<Job, std::shared_ptr<Pending>>> jobs;
        bool stopping = false;
        services::Scheduler* scheduler = nullptr;
        std::shared_ptr<CloudBackend> backend;
    };
    void enqueue(Job job, Done done);
    void deliver(const std::shared_ptr<Pending>& pending, CloudAnswer answer);
    CloudAnswer notAnswering() const;
    static void work(std::shared_ptr<Shared> shared, std::weak_ptr<WorkerCloudStore*> owner);

    services::Scheduler& scheduler_;
    std::shared_ptr<CloudBackend> backend_;
    double timeoutSeconds_;
    std::string name_;
    int overdue_ = 0; // operations past their time-out that have not answered yet
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<WorkerCloudStore*> self_; // main thread only: the answers' way back
};

} // namespace cloudsync
