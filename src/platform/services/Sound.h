#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// The application's own sounds and a way to play one.
class Sound {
public:
    virtual ~Sound() = default;

    // The full paths of every ".wav" resource of the application.
    virtual std::vector<std::string> soundResourcePaths() const = 0;
    // The bytes of the ".wav" resource with this file name; nothing when there is none. Only names
    // among the resources are found: a name is never taken as a path.
    virtual std::optional<std::vector<std::uint8_t>> soundResourceNamed(std::string_view fileName) const = 0;
    // Starts playing a WAV file held in memory once and returns at once. Without a sound device it
    // stays silent; it never throws.
    virtual void playOnce(std::vector<std::uint8_t> wav) = 0;
};

} // namespace services
