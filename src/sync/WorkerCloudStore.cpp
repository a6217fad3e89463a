#include "sync/WorkerCloudStore.h"

#include <exception>

namespace cloudsync {

WorkerCloudStore::WorkerCloudStore(services::Scheduler& scheduler, std::unique_ptr<CloudBackend> backend,
                                   double timeoutSeconds, std::string name)
    : scheduler_(scheduler), backend_(std::move(backend)), timeoutSeconds_(timeoutSeconds),
      name_(std::move(name)), shared_(std::make_shared<Shared>()),
      self_(std::make_shared<WorkerCloudStore*>(this)) {
    shared_->scheduler = &scheduler_;
    shared_->backend = backend_;
    std::thread(work, shared_, std::weak_ptr<WorkerCloudStore*>(self_)).detach();
}

WorkerCloudStore::~WorkerCloudStore() {
    std::deque<std::pair<Job, std::shared_ptr<Pending>>> waiting;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        waiting.swap(shared_->jobs);
        shared_->scheduler = nullptr; // the worker posts nothing from now on
    }
    for (auto& job : waiting) // not started: nobody hears of them
        if (job.second->timer && job.second->done)
            scheduler_.cancel(*job.second->timer);
    backend_->cancel(); // a slow server ends its call soon; a dead share's call ends when it does
    shared_->wake.notify_all();
    self_.reset();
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

CloudAnswer WorkerCloudStore::notAnswering() const {
    CloudAnswer answer;
    answer.error =
        CloudError{kStoreUnavailable, name_ + " does not answer (no answer within " +
                                          std::to_string(static_cast<int>(timeoutSeconds_)) + " s)"};
    return answer;
}

void WorkerCloudStore::deliver(const std::shared_ptr<Pending>& pending, CloudAnswer answer) {
    if (!pending->done)
        return; // answered already, by the time-out
    if (pending->timer)
        scheduler_.cancel(*pending->timer);
    Done done = std::move(pending->done);
    pending->done = nullptr;
    done(std::move(answer));
}

void WorkerCloudStore::enqueue(Job job, Done done) {
    auto pending = std::make_shared<Pending>(Pending{std::move(done), std::nullopt});
    if (overdue_ > 0) {
        // The worker is still in a call that does not return: nothing more is put behind it.
        std::weak_ptr<WorkerCloudStore*> self = self_;
        scheduler_.post([self, pending, answer = notAnswering()]() mutable {
            if (auto s = self.lock())
                (*s)->deliver(pending, std::move(answer));
        });
        return;
    }
    if (timeoutSeconds_ > 0) {
        std::weak_ptr<WorkerCloudStore*> self = self_;
        pending->timer = scheduler_.scheduleOnce(timeoutSeconds_, [self, pending] {
            auto s = self.lock();
            if (!s || !pending->done)
                return;
            pending->timer.reset();
            ++(*s)->overdue_;
            (*s)->deliver(pending, (*s)->notAnswering());
            pending->done = nullptr;
            pending->timer = services::Scheduler::TimerId{}; // marks it as counted in overdue_
        });
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->jobs.emplace_back(std::move(job), std::move(pending));
    }
    shared_->wake.notify_one();
}

void WorkerCloudStore::work(std::shared_ptr<Shared> shared, std::weak_ptr<WorkerCloudStore*> owner) {
    for (;;) {
        Job job;
        std::shared_ptr<Pending> pending;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
            if (shared->stopping)
                return;
            job = std::move(shared->jobs.front().first);
            pending = std::move(shared->jobs.front().second);
            shared->jobs.pop_front();
        }
        CloudAnswer answer;
        try {
            answer = job(*shared->backend);
        } catch (const std::exception& e) {
            answer.error = CloudError{kNetworkFailure, e.what()};
        }
        std::lock_guard lock(shared->mutex);
        if (shared->stopping || !shared->scheduler)
            return;
        // The owner is read on the main thread only, where it is destroyed.
        shared->scheduler->post([owner, pending, answer = std::move(answer)]() mutable {
            auto s = owner.lock();
            if (!s)
                return;
            WorkerCloudStore& store = **s;
            if (!pending->done && pending->timer) { // answered "unavailable" meanwhile: it answers again
                if (store.overdue_ > 0)
                    --store.overdue_;
                return;
            }
            store.deliver(pending, std::move(answer));
        });
    }
}

} // namespace cloudsync
