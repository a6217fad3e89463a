#pragma once

#include "platform/services/Log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

// Diagnostic lines to the system log (the journal, through syslog(3)), and to the terminal when there is
// one. Safe to call from any thread. Needs no Qt.
class SyslogLog : public services::Log {
public:
    // echo: where a copy of each line goes; by default stderr when it is a terminal, else nowhere.
    explicit SyslogLog(std::FILE* echo = terminalOrNothing());
    ~SyslogLog() override;
    SyslogLog(const SyslogLog&) = delete;
    SyslogLog& operator=(const SyslogLog&) = delete;

    void line(std::string_view text) override;

    static std::FILE* terminalOrNothing();
    // The text as one line: control characters written as escapes (\n, \r, \t, \xNN).
    static std::string oneLine(std::string_view text);

private:
    std::FILE* echo_;
    std::mutex echoMutex_;
};

} // namespace platform
