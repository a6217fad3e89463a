/*
 * Picks the name of the alert sound and starts that sound. playAlertSound drives the rest: it
 * flushes the settings, lets chooseAlertSound read them, logs the result and looks the name up
 * among the sound resources. The random draw comes in as a function, so a caller can pass a fixed
 * index instead of uniformRandomIndex.
 */
#include "alerts/AlertSound.h"

#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/Sound.h"

#include <memory>
#include <random>

namespace alerts {

namespace {

std::string lastPathComponent(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

RandomIndex uniformRandomIndex() {
    // Copies of the returned function share this engine, so they continue one sequence instead of
    // repeating it.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(*engine); };
}

std::string selectedAlertSound(const services::PreferencesStore& prefs) {
    // A stored value that is not a string gives an empty name, which playAlertSound turns into the
    // default sound.
    if (auto value = prefs.value("selectedSoundFilename"))
        return value->isString() ? value->asString() : std::string();
    return kDefaultAlertSound;
}

AlertSoundChoice chooseAlertSound(const services::PreferencesStore& prefs,
                                  const std::vector<std::string>& alertSoundPaths, const RandomIndex& draw) {
    if (!prefs.boolValue("pickSoundRandomly"))
        return {0, selectedAlertSound(prefs)};
    if (alertSoundPaths.empty())
        return {0, {}};
    // The remainder keeps any draw inside the pool: with 3 paths, a draw of 5 gives index 2.
    const std::size_t index = draw(alertSoundPaths.size()) % alertSoundPaths.size();
    return {static_cast<std::int64_t>(index), lastPathComponent(alertSoundPaths[index])};
}

void playAlertSound(services::PreferencesStore& prefs, const std::vector<std::string>& alertSoundPaths,
                    const RandomIndex& draw, services::Sound& sound, services::Log& log) {
    prefs.flush();
    const AlertSoundChoice choice = chooseAlertSound(prefs, alertSoundPaths, draw);
    log.line(std::to_string(choice.index) + " - Sound = " + choice.name);
    auto wav = choice.name.empty() ? std::nullopt : sound.soundResourceNamed(choice.name);
    if (!wav)
        wav = sound.soundResourceNamed(kDefaultAlertSound);
    if (wav)
        sound.playOnce(std::move(*wav));
}

} // namespace alerts
