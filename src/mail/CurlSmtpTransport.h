#pragma once

#include "mail/SmtpTransport.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace services {
class Scheduler;
}

namespace mail {

// SMTP conversations through libcurl on one worker thread, one transfer at a time; each outcome is handed
// to the main thread through the scheduler. Destroying the transport aborts a running transfer (its
// outcome is then never delivered) and waits for the worker.
class CurlSmtpTransport : public SmtpTransport {
public:
    explicit CurlSmtpTransport(services::Scheduler& scheduler);
    ~CurlSmtpTransport() override;
    CurlSmtpTransport(const CurlSmtpTransport&) = delete;
    CurlSmtpTransport& operator=(const CurlSmtpTransport&) = delete;

    void start(SmtpRequest request, std::function<void(SmtpOutcome)> done) override;

    // The conversation itself, on the calling thread (the worker, or a benchmark).
    static SmtpOutcome converse(const SmtpRequest& request, const std::atomic<bool>& abort);

private:
    struct Job {
        SmtpRequest request;
        std::function<void(SmtpOutcome)> done;
    };

    void work();

    services::Scheduler& scheduler_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::atomic<bool> abort_{false};
    std::thread worker_;
};

} // namespace mail
