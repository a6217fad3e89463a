#pragma once

#include <string>

namespace services {

// Runs a shell script's text with /bin/sh, in the background: the call returns once the script has
// started, and nobody waits for it or reads what it prints.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;

    // false when the script could not be started.
    virtual bool runShellScript(const std::string& scriptText) = 0;
};

} // namespace services
