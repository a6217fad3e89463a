/*
 * Opens and runs nothing: each call becomes one line of text in a shared list, and the test
 * chooses the result the caller sees.
 */
#pragma once

#include "platform/services/Workspace.h"

#include <string>
#include <vector>

namespace testing_support {

// Records what would have been opened or run, as "operation path"; every call answers `answer`.
class RecordingWorkspace : public services::Workspace {
public:
    bool openURL(const std::string& url) override { return record("openURL", url); }
    bool openFileWithMusicPlayer(const std::string& path) override { return record("music", path); }
    bool openFile(const std::string& path) override { return record("openFile", path); }
    bool launchApplication(const std::string& app) override { return record("launch", app); }
    bool runScript(const std::string& path) override { return record("runScript", path); }
    // Has no path and no result, so it bypasses record() and leaves a bare word.
    void bringToFront() override { calls.emplace_back("front"); }

    std::vector<std::string> calls;
    bool answer = true;

private:
    // Reads answer at the time of the call, so a test can let one call succeed and a later one
    // fail. openFile("/a") leaves "openFile /a".
    bool record(const char* what, const std::string& arg) {
        calls.push_back(std::string(what) + " " + arg);
        return answer;
    }
};

} // namespace testing_support
