#pragma once

#include "scheduling/StatusMenu.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Records the tick's menu steps in order; menuOpen stands for the user holding the menu open, watched
// for countdowns in sight without it (the tick then runs every second).
class RecordingStatusMenu : public scheduling::StatusMenu {
public:
    void createStatusItem(std::int64_t clockoption) override {
        steps.push_back("item " + std::to_string(clockoption));
    }
    void changeClockIcon(std::int64_t clockoption) override {
        steps.push_back("icon " + std::to_string(clockoption));
    }
    void showSyncState(const std::string& state) override { steps.push_back("sync " + state); }
    void setStatusTitle() override { steps.emplace_back("title"); }
    bool isMenuOpen() const override { return menuOpen; }
    bool wantsEverySecond() const override { return watched || menuOpen; }
    void startMenu() override { steps.emplace_back("start"); }
    void addEntryItems() override {
        steps.emplace_back("entries");
        if (onEntries)
            onEntries();
    }
    void updateHotKeys(bool use) override { steps.emplace_back(use ? "hotkeys on" : "hotkeys off"); }
    void attachMenu() override {
        steps.emplace_back("attach");
        ++attached;
    }

    std::vector<std::string> steps;
    std::function<void()> onEntries;
    bool menuOpen = false;
    bool watched = false;
    int attached = 0;
};

} // namespace testing_support
