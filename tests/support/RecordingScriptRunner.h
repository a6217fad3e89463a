#pragma once

#include "platform/services/ScriptRunner.h"

#include <string>
#include <vector>

namespace testing_support {

// Keeps each script's text instead of running it.
class RecordingScriptRunner : public services::ScriptRunner {
public:
    bool runShellScript(const std::string& scriptText) override {
        scripts.push_back(scriptText);
        return starts;
    }

    std::vector<std::string> scripts;
    bool starts = true;
};

} // namespace testing_support
