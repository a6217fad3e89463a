#pragma once

#include "platform/services/Sound.h"

#include <QAudioDevice>
#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <string>

namespace services {
class Log;
}

namespace platform {

struct WavSound;

// Sounds from the application's resources (":/sounds"), played from memory. Playing never waits and
// never fails loudly. Each sound goes to the desktop's sound server (PulseAudio, or PipeWire's Pulse
// side) on a connection of its own, played out to its last sample, so a server that went away and came
// back is used again at the next alert; where no such server answers, through Qt Multimedia. When
// sound stops working the log says so once, and once when it works again.
class SoundQt : public services::Sound {
public:
    // device answers the Qt output to play on where no sound server answers (a null device: none);
    // the desktop's default output unless a test says otherwise. useServer false: Qt Multimedia only.
    explicit SoundQt(services::Log& log, std::function<QAudioDevice()> device = {}, bool useServer = true);
    ~SoundQt() override;

    std::vector<std::string> soundResourcePaths() const override;
    std::optional<std::vector<std::uint8_t>> soundResourceNamed(std::string_view fileName) const override;
    void playOnce(std::vector<std::uint8_t> wav) override;

    // Called on the main thread when a sound has been played out (true) or could not be (false).
    void setFinishedHandler(std::function<void(bool played)> handler) { finished_ = std::move(handler); }

    // Names Dorvane's streams in the desktop's mixers, so a volume set for it is kept; call before
    // anything starts Qt Multimedia. A name the user set stays.
    static void nameStreams();

private:
    void playWithQt(const WavSound& sound);
    void worked();
    void failed(const std::string& why);

    services::Log& log_;
    std::function<QAudioDevice()> device_;
    bool useServer_;
    QObject players_; // parent of the Qt sinks still playing; receives the server's answers
    QThreadPool pool_;
    std::function<void(bool)> finished_;
    bool failing_ = false;
    bool loggedUnplayable_ = false;
};

} // namespace platform
