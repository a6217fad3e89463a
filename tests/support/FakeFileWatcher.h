/*
 * Stands in for the file watcher: it keeps the paths it was given and passes a test's notice() on
 * to the handler.
 */
#pragma once

#include "platform/services/FileWatcher.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Watches nothing: the test says which file changed.
class FakeFileWatcher : public services::FileWatcher {
public:
    void watch(const std::vector<std::string>& p) override { paths = p; }
    void setChangeHandler(std::function<void(const std::string&)> handler) override {
        changed_ = std::move(handler);
    }
    // The path isn't checked against paths, and without a handler nothing happens.
    void notice(const std::string& path) {
        if (changed_)
            changed_(path);
    }

    std::vector<std::string> paths;

private:
    std::function<void(const std::string&)> changed_;
};

} // namespace testing_support
