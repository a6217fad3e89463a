#pragma once

#include "FakeAlerts.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testing_support {

// FakeAlerts that also keeps the error panels' texts.
class RecordingAlerts : public FakeAlerts {
public:
    void openErrorPanel(const std::string& message) override { panels.push_back(message); }

    bool anyPanelContains(std::string_view fragment) const {
        return std::any_of(panels.begin(), panels.end(),
                           [&](const std::string& p) { return p.find(fragment) != std::string::npos; });
    }

    std::vector<std::string> panels;
};

} // namespace testing_support
