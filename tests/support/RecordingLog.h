#pragma once

#include "platform/services/Log.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testing_support {

class RecordingLog : public services::Log {
public:
    void line(std::string_view text) override { lines.emplace_back(text); }

    // Matches a whole line exactly: "saved" is not found in "saved 3", where anyContains() would
    // find it.
    bool contains(std::string_view text) const {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    bool anyContains(std::string_view fragment) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
    }

    std::size_t countContaining(std::string_view fragment) const {
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(fragment) != std::string::npos;
        }));
    }

    std::vector<std::string> lines;
};

} // namespace testing_support
