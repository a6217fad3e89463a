#include "sync/WorkerCloudStore.h"

#include <algorithm>

namespace cloudsync {

WorkerCloudStore::WorkerCloudStore(tasks::TaskRunner& runner, services::Scheduler& scheduler,
                                   std::unique_ptr<CloudBackend> backend, double timeoutSeconds,
                                   std::string name)
    : scheduler_(scheduler), backend_(std::move(backend)), timeoutSeconds_(timeoutSeconds),
      name_(std::move(name)), calls_(runner.sequence("sync: " + name_)) {}

WorkerCloudStore::~WorkerCloudStore() {
    for (const auto& pending : waiting_) // nobody hears of them any more
        if (pending->timer && pending->done)
            scheduler_.cancel(*pending->timer);
    // Queued calls are never started; a slow server ends its call soon, a dead share's call when it does.
    owner_.revoke();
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
        // The sequence is still in a call that does not return: nothing more is put behind it.
        scheduler_.post(owner_.guard(
            [this, pending, answer = notAnswering()]() mutable { deliver(pending, std::move(answer)); }));
        return;
    }
    if (timeoutSeconds_ > 0) {
        pending->timer = scheduler_.scheduleOnce(timeoutSeconds_, owner_.guard([this, pending] {
            if (!pending->done)
                return;
            pending->timer.reset();
            ++overdue_;
            deliver(pending, notAnswering());
            pending->done = nullptr;
            pending->timer = services::Scheduler::TimerId{}; // marks it as counted in overdue_
        }));
    }
    waiting_.push_back(pending);
    calls_.post(
        owner_,
        [backend = backend_, job = std::move(job)](const tasks::StopToken& stop) {
            // The store closed, or the program quitting: the backend gives up its call where it can.
            tasks::StopHook cancel(stop, [backend] { backend->cancel(); });
            return job(*backend);
        },
        [this, pending](tasks::Outcome<CloudAnswer> outcome) {
            std::erase(waiting_, pending);
            if (!pending->done && pending->timer) { // answered "unavailable" meanwhile: it answers again
                if (overdue_ > 0)
                    --overdue_;
                return;
            }
            if (!outcome.ok()) {
                outcome.value.emplace();
                outcome.value->error = CloudError{kNetworkFailure, outcome.failure};
            }
            deliver(pending, std::move(*outcome.value));
        });
}

} // namespace cloudsync
