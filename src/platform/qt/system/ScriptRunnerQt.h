#pragma once

#include "platform/services/Log.h"
#include "platform/services/ScriptRunner.h"

namespace platform {

// A script's text in a private temporary file (0600) run by /bin/sh; the file goes when the script ends,
// and a script still running after five minutes is stopped.
class ScriptRunnerQt : public services::ScriptRunner {
public:
    explicit ScriptRunnerQt(services::Log& log) : log_(log) {}

    bool runShellScript(const std::string& scriptText) override;

private:
    services::Log& log_;
};

} // namespace platform
