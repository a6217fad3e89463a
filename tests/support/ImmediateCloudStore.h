#pragma once

#include "platform/services/Scheduler.h"
#include "sync/CloudStore.h"

namespace testing_support {

// A blocking store run at once on the calling thread, its answer handed over through post() as a
// worker's would be: for tests in virtual time against a real store.
class ImmediateCloudStore : public cloudsync::CloudStore {
public:
    ImmediateCloudStore(services::Scheduler& scheduler, cloudsync::CloudBackend& backend)
        : scheduler_(scheduler), backend_(backend) {}
    void query(Done done) override { hand(backend_.query(), std::move(done)); }
    void fetch(Done done) override { hand(backend_.fetch(), std::move(done)); }
    void save(cloudsync::CloudRecord record, bool create, std::vector<std::string> resolved,
              Done done) override {
        hand(backend_.save(record, create, resolved), std::move(done));
    }

private:
    void hand(cloudsync::CloudAnswer answer, Done done) {
        scheduler_.post(
            [answer = std::move(answer), done = std::move(done)]() mutable { done(std::move(answer)); });
    }
    services::Scheduler& scheduler_;
    cloudsync::CloudBackend& backend_;
};

} // namespace testing_support
