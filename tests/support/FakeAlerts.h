/*
 * Stands in for the alert windows by storing requests in order and reporting whatever count and
 * titles the test has set.
 */
#pragma once

#include "alerts/AlertWindows.h"

#include <string>
#include <vector>

namespace testing_support {

// Records the alerts opened; hidden tells whether "hide all" was the last word.
class FakeAlerts : public alerts::AlertWindows {
public:
    void openAlert(const alerts::AlertRequest& request) override { opened.push_back(request); }
    void hideAllAlerts() override {
        hidden = true;
        // The counter shows repeated or unpaired calls, which the flag alone would hide.
        ++hides;
    }
    void showAllAlerts() override {
        hidden = false;
        ++shows;
    }
    std::int64_t openAlertCount() const override { return openCount; }
    std::vector<std::string> openAlertTitles() const override { return titles; }

    std::vector<alerts::AlertRequest> opened;
    // Set by the test; opening an alert does not raise it.
    std::int64_t openCount = 0;
    std::vector<std::string> titles;
    bool hidden = false;
    int hides = 0;
    int shows = 0;
};

} // namespace testing_support
