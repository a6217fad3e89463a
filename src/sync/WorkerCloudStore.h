#pragma once

#include "sync/CloudStore.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace services {
class Scheduler;
}

namespace cloudsync {

// Runs a blocking store on one worker thread, one operation at a time, and hands each answer to the
// main thread through the scheduler. Destroying it waits for the operation under way; answers not yet
// delivered are dropped.
class WorkerCloudStore : public CloudStore {
public:
    WorkerCloudStore(services::Scheduler& scheduler, std::unique_ptr<CloudBackend> backend);
    ~WorkerCloudStore() override;
    WorkerCloudStore(const WorkerCloudStore&) = delete;
    WorkerCloudStore& operator=(const WorkerCloudStore&) = delete;

    void query(Done done) override;
    void fetch(Done done) override;
    void save(CloudRecord record, bool create, std::vector<std::string> resolved, Done done) override;

private:
    void enqueue(std::function<CloudAnswer(CloudBackend&)> job, Done done);
    void work();

    services::Scheduler& scheduler_;
    std::unique_ptr<CloudBackend> backend_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::function<CloudAnswer(CloudBackend&)>, Done>> jobs_;
    bool stopping_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::thread worker_;
};

} // namespace cloudsync
