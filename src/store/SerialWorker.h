#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace store {

// Work done away from the main thread, one piece at a time in the order it was handed over, so a later
// save is never overtaken by an earlier one.
class SerialWorker {
public:
    virtual ~SerialWorker() = default;
    virtual void submit(std::function<void()> work) = 0;
    // Returns once everything submitted so far has run (at quit: the last state is on disk).
    virtual void drain() = 0;
};

// One thread of its own. Work that throws is dropped with the exception, never ends the thread. The
// destructor drains.
class ThreadWorker : public SerialWorker {
public:
    ThreadWorker();
    ~ThreadWorker() override;
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;

    void submit(std::function<void()> work) override;
    void drain() override;

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> work_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace store
