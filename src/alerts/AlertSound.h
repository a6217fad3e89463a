#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace services {
class Log;
class PreferencesStore;
class Sound;
} // namespace services

namespace alerts {

inline constexpr const char* kDefaultAlertSound = "round_pop_click.wav";

// Draws an index from 0 to n-1 (n > 0), uniformly.
using RandomIndex = std::function<std::size_t(std::size_t n)>;
RandomIndex uniformRandomIndex();

// "selectedSoundFilename" when the key exists, else the default sound.
std::string selectedAlertSound(const services::PreferencesStore& prefs);

struct AlertSoundChoice {
    std::int64_t index = 0; // the index drawn; 0 when not drawn at random
    std::string name;       // empty when the random pool was empty
};

// The sound to play: drawn from the pool when "pickSoundRandomly" is on, else the selected one.
AlertSoundChoice chooseAlertSound(const services::PreferencesStore& prefs,
                                  const std::vector<std::string>& alertSoundPaths, const RandomIndex& draw);

// Flushes the settings (a sound chosen a moment ago counts), chooses, logs the choice and starts the
// sound without waiting for it. A name that is not among the resources falls back to the default;
// without that too the alert is silent.
void playAlertSound(services::PreferencesStore& prefs, const std::vector<std::string>& alertSoundPaths,
                    const RandomIndex& draw, services::Sound& sound, services::Log& log);

} // namespace alerts
