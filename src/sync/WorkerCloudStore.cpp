#include "sync/WorkerCloudStore.h"

#include "platform/services/Scheduler.h"

#include <exception>

namespace cloudsync {

WorkerCloudStore::WorkerCloudStore(services::Scheduler& scheduler, std::unique_ptr<CloudBackend> backend)
    : scheduler_(scheduler), backend_(std::move(backend)) {
    worker_ = std::thread([this] { work(); });
}

WorkerCloudStore::~WorkerCloudStore() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    backend_->cancel(); // so that a slow server never holds the main thread here
    wake_.notify_all();
    worker_.join();
    *alive_ = false; // on the main thread, like the posted answers that read it
}

void WorkerCloudStore::query(Done done) {
    enqueue([](CloudBackend& b) { return b.query(); }, std::move(done));
}

void WorkerCloudStore::fetch(Done done) {
    enqueue([](CloudBackend& b) { return b.fetch(); }, std::move(done));
}

void WorkerCloudStore::save(CloudRecord record, bool create, std::vector<std::string> resolved, Done done) {
    enqueue([record = std::move(record), create,
             resolved = std::move(resolved)](CloudBackend& b) { return b.save(record, create, resolved); },
            std::move(done));
}

void WorkerCloudStore::enqueue(std::function<CloudAnswer(CloudBackend&)> job, Done done) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(std::move(job), std::move(done));
    }
    wake_.notify_one();
}

void WorkerCloudStore::work() {
    for (;;) {
        std::function<CloudAnswer(CloudBackend&)> job;
        Done done;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front().first);
            done = std::move(jobs_.front().second);
            jobs_.pop_front();
        }
        CloudAnswer answer;
        try {
            answer = job(*backend_);
        } catch (const std::exception& e) {
            answer.error = CloudError{kNetworkFailure, e.what()};
        }
        std::weak_ptr<bool> alive = alive_;
        scheduler_.post([alive, done = std::move(done), answer = std::move(answer)]() mutable {
            if (auto a = alive.lock(); a && *a)
                done(std::move(answer));
        });
    }
}

} // namespace cloudsync
