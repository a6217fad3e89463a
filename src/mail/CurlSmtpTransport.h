#pragma once

#include "mail/SmtpTransport.h"
#include "tasks/TaskRunner.h"

#include <atomic>
#include <memory>

namespace services {
class Scheduler;
}

namespace mail {

// SMTP conversations through libcurl on a sequence of the task runner, one transfer at a time; each
// outcome is handed to the main thread. Destroying the transport drops the queued ones and aborts a
// running transfer (its outcome is then never delivered) without waiting for it; the runner's quit
// deadline bounds that wait for the whole program.
class CurlSmtpTransport : public SmtpTransport {
public:
    explicit CurlSmtpTransport(tasks::TaskRunner& runner);
    // With a runner of its own, whose quit deadline its destructor waits at most (tests, benchmarks).
    explicit CurlSmtpTransport(services::Scheduler& scheduler);
    ~CurlSmtpTransport() override;
    CurlSmtpTransport(const CurlSmtpTransport&) = delete;
    CurlSmtpTransport& operator=(const CurlSmtpTransport&) = delete;

    void start(SmtpRequest request, std::function<void(SmtpOutcome)> done) override;

    // The conversation itself, on the calling thread (the worker, or a benchmark).
    static SmtpOutcome converse(const SmtpRequest& request, const std::atomic<bool>& abort);

private:
    struct OwnRunner;
    std::unique_ptr<OwnRunner> own_;
    tasks::Sequence sequence_;
    tasks::Owner owner_; // last: goes first, stopping the transfers before anything else goes
};

} // namespace mail
