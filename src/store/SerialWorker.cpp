#include "store/SerialWorker.h"

namespace store {

ThreadWorker::ThreadWorker() : thread_([this] { run(); }) {}

ThreadWorker::~ThreadWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join(); // the thread leaves only once its queue is empty
}

void ThreadWorker::submit(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void ThreadWorker::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return work_.empty() && !busy_; });
}

void ThreadWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
        if (work_.empty())
            return; // stopping, and nothing left to do
        std::function<void()> work = std::move(work_.front());
        work_.pop_front();
        busy_ = true;
        lock.unlock();
        try {
            work();
        } catch (...) { // the work reports its own failures; this thread must outlive them
        }
        lock.lock();
        busy_ = false;
        if (work_.empty())
            idle_.notify_all();
    }
}

} // namespace store
