#pragma once

#include "tasks/TaskRunner.h"

#include <functional>
#include <utility>
#include <vector>

namespace testing_support {

// Sequences drained when the test says, on the test's thread: the whole runner in virtual time.
struct ManualLauncher {
    std::vector<std::function<void()>> drains;
    tasks::TaskRunner::Launcher launcher() {
        return [this](std::function<void()> drain) { drains.push_back(std::move(drain)); };
    }
    void runAll() {
        while (!drains.empty()) {
            auto batch = std::exchange(drains, {});
            for (auto& d : batch)
                d();
        }
    }
};

} // namespace testing_support
