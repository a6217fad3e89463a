#pragma once

#include "platform/services/Scheduler.h"
#include "sync/CloudStore.h"
#include "tasks/TaskRunner.h"

#include <memory>
#include <optional>
#include <string>

namespace cloudsync {

// Runs a blocking store on a sequence of the task runner, one operation at a time, and hands each
// answer to the main thread. The main thread never waits for the store: an operation that has not
// answered within the time-out is answered "unavailable" (and so is every later one until it does), and
// destroying the store leaves a call that does not return (a dead share) behind, as the runner leaves
// one at quit, to end by itself; its answers are dropped.
class WorkerCloudStore : public CloudStore {
public:
    // timeoutSeconds 0: the backend has time-outs of its own. runner and scheduler outlive the store.
    WorkerCloudStore(tasks::TaskRunner& runner, services::Scheduler& scheduler,
                     std::unique_ptr<CloudBackend> backend, double timeoutSeconds = 0,
                     std::string name = "the store");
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
    void enqueue(Job job, Done done);
    void deliver(const std::shared_ptr<Pending>& pending, CloudAnswer answer);
    CloudAnswer notAnswering() const;

    services::Scheduler& scheduler_;
    // Shared with its calls, so one left behind keeps what it runs on.
    std::shared_ptr<CloudBackend> backend_;
    double timeoutSeconds_;
    std::string name_;
    int overdue_ = 0; // operations past their time-out that have not answered yet
    tasks::Sequence calls_;
    std::vector<std::shared_ptr<Pending>> waiting_; // handed to the sequence, not answered yet
    tasks::Owner owner_;                            // last: answers and time-outs stop first
};

} // namespace cloudsync
