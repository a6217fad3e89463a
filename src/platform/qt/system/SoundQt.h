#pragma once

#include "platform/services/Sound.h"

#include <QAudioDevice>
#include <QObject>
#include <functional>

namespace services {
class Log;
}

namespace platform {

// Sounds from the application's resources (":/sounds"), played from memory through Qt Multimedia.
// Playing never waits and never fails loudly: without a sound device the alert is silent and the log
// says so once.
class SoundQt : public services::Sound {
public:
    // device answers the output to play on at each sound (a null device: none); the desktop's default
    // output unless a test says otherwise.
    explicit SoundQt(services::Log& log, std::function<QAudioDevice()> device = {});
    ~SoundQt() override;

    std::vector<std::string> soundResourcePaths() const override;
    std::optional<std::vector<std::uint8_t>> soundResourceNamed(std::string_view fileName) const override;
    void playOnce(std::vector<std::uint8_t> wav) override;

private:
    void logOnce(bool& logged, const char* text);

    services::Log& log_;
    std::function<QAudioDevice()> device_;
    QObject players_; // parent of the sounds still playing
    bool loggedNoDevice_ = false;
    bool loggedUnplayable_ = false;
};

} // namespace platform
