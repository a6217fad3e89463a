/*
 * Runs work handed over by the event loop and turns an exception into a log line and a false
 * result. The log is a shared atomic pointer that is not owned, so it must outlive its use here.
 */
#include "platform/qt/system/EntryGuard.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <string>

namespace platform {

namespace {

std::atomic<services::Log*> entryLog{nullptr};

class StandardErrorLog : public services::Log {
public:
    void line(std::string_view text) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
};

} // namespace

void setEntryLog(services::Log* log) {
    entryLog = log;
}

bool guarded(const char* what, const std::function<void()>& work) {
    // Loaded once, so the pointer tested is the one used even if setEntryLog() runs meanwhile.
    if (services::Log* log = entryLog)
        return guarded(*log, what, work);
    StandardErrorLog fallback;
    return guarded(fallback, what, work);
}

bool guarded(services::Log& log, const char* what, const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        log.line(std::string("Exception in ") + what + ": " + e.what());
    } catch (...) {
        log.line(std::string("Unknown exception in ") + what);
    }
    return false;
}

} // namespace platform
