#pragma once

#include "platform/services/Sound.h"

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Sound resources held in memory by name; records what was played.
class RecordingSound : public services::Sound {
public:
    std::vector<std::string> soundResourcePaths() const override {
        std::vector<std::string> paths;
        for (const auto& [name, bytes] : resources)
            paths.push_back(":/sounds/" + name);
        return paths;
    }
    std::optional<std::vector<std::uint8_t>> soundResourceNamed(std::string_view fileName) const override {
        auto it = resources.find(std::string(fileName));
        if (it == resources.end())
            return std::nullopt;
        return it->second;
    }
    void playOnce(std::vector<std::uint8_t> wav) override { played.push_back(std::move(wav)); }

    // A resource whose bytes are its own name, so a test can tell which one played.
    void addResource(const std::string& name) {
        resources[name] = std::vector<std::uint8_t>(name.begin(), name.end());
    }
    std::vector<std::string> playedNames() const {
        std::vector<std::string> names;
        for (const auto& bytes : played)
            names.emplace_back(bytes.begin(), bytes.end());
        return names;
    }

    std::map<std::string, std::vector<std::uint8_t>> resources;
    std::vector<std::vector<std::uint8_t>> played;
};

} // namespace testing_support
