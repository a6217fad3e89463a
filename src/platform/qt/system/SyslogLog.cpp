#include "platform/qt/system/SyslogLog.h"

#include <cstdio>
#include <string>
#include <syslog.h>
#include <unistd.h>

namespace platform {

std::string SyslogLog::oneLine(std::string_view text) {
    // Texts from outside (a reminder's title, a server's reply) must not start lines of their own.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (byte < 0x20 || byte == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else
            out += c;
    }
    return out;
}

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
    const std::string copy = oneLine(text);
    ::syslog(LOG_NOTICE, "%s", copy.c_str());
    if (echo_) {
        std::lock_guard lock(echoMutex_);
        std::fprintf(echo_, "dorvane: %s\n", copy.c_str());
        std::fflush(echo_);
    }
}

} // namespace platform
