#pragma once

#include "platform/services/Sound.h"
#include "tasks/TaskRunner.h"

#include <QAudioDevice>
#include <QObject>
#include <array>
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
// side) on a connection of its own, played out to its last sample on a sequence of the task runner, so a
// server that went away and came back is used again at the next alert; where no such server answers, through
// Qt Multimedia. When sound stops working the log says so once, and once when it works again.
class SoundQt : public services::Sound {
public:
    // device answers the Qt output to play on where no sound server answers (a null device: none);
    // the desktop's default output unless a test says otherwise. useServer false: Qt Multimedia only.
    // The sound server is spoken to on runner's sequences; a sound stuck there is left behind at quit.
    SoundQt(services::Log& log, tasks::TaskRunner& runner, std::function<QAudioDevice()> device = {},
            bool useServer = true);
    // With a runner of its own, whose quit deadline its destructor waits at most.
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
    struct OwnRunner;
    SoundQt(std::unique_ptr<OwnRunner> own, tasks::TaskRunner* runner, services::Log& log,
            std::function<QAudioDevice()> device, bool useServer);
    void playWithQt(const WavSound& sound);
    void worked();
    void failed(const std::string& why);

    std::unique_ptr<OwnRunner> own_;
    services::Log& log_;
    std::function<QAudioDevice()> device_;
    bool useServer_;
    QObject players_; // parent of the Qt sinks still playing
    // Alerts rarely overlap; more would only queue.
    std::array<tasks::Sequence, 4> servers_;
    std::function<void(bool)> finished_;
    bool failing_ = false;
    bool loggedUnplayable_ = false;
    tasks::Owner owner_; // last: goes first, dropping the answers still on their way
};

} // namespace platform
