#include "platform/qt/system/SyslogLog.h"

#include <string>
#include <syslog.h>
#include <unistd.h>

namespace platform {

SyslogLog::SyslogLog(std::FILE* echo) : echo_(echo) {
    ::openlog("dorvane", LOG_PID, LOG_USER);
}

SyslogLog::~SyslogLog() {
    ::closelog();
}

std::FILE* SyslogLog::terminalOrNothing() {
    return ::isatty(STDERR_FILENO) ? stderr : nullptr;
}

void SyslogLog::line(std::string_view text) {
    // syslog needs a terminated string; the text is always an argument, never the format.
    const std::string copy(text);
    ::syslog(LOG_NOTICE, "%s", copy.c_str());
    if (echo_) {
        std::lock_guard lock(echoMutex_);
        std::fprintf(echo_, "dorvane: %s\n", copy.c_str());
        std::fflush(echo_);
    }
}

} // namespace platform
