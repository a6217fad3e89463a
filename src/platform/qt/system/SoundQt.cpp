/*
 * Plays WAV alert sounds through a Pulse sound server and, where that fails, through Qt
 * Multimedia. playOnce parses the bytes and posts the blocking server work to the least busy of
 * several sequences; the answer comes back through owner_ and ends in worked() or in a second try
 * by playWithQt. The Qt route reports later, from the sink's state changes. Both routes share
 * failing_, so the log gets a line when sound breaks and another when it returns, not one per
 * alert.
 */
#include "platform/qt/system/SoundQt.h"

#include "platform/qt/system/SchedulerQt.h"
#include "platform/qt/system/SoundQtWav.h"
#include "platform/services/Log.h"

#include <QAudioSink>
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QMediaDevices>
#include <QMetaObject>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <pulse/error.h>
#include <pulse/simple.h>

namespace platform {

namespace {

const QString kSoundFolder = QStringLiteral(":/sounds");

// Little-endian formats fit because parseWav hands on the file's bytes unchanged, and WAV stores
// samples low byte first. Other formats give nothing, which sends the sound to Qt.
std::optional<pa_sample_format_t> pulseFormat(QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8:
        return PA_SAMPLE_U8;
    case QAudioFormat::Int16:
        return PA_SAMPLE_S16LE;
    case QAudioFormat::Int32:
        return PA_SAMPLE_S32LE;
    default:
        return std::nullopt;
    }
}

// One sound on a connection of its own, drained so that its last samples are heard before the
// connection closes. Nothing, or why it could not be played. Runs on a worker: it waits for the sound.
std::optional<std::string> playOnServer(const WavSound& sound) {
    const auto format = pulseFormat(sound.format.sampleFormat());
    if (!format)
        return std::string("the sound's sample format is not one the sound server takes");
    pa_sample_spec wanted{};
    wanted.format = *format;
    // The narrowing casts lose nothing for sounds from parseWav, which lets through 1 to 8
    // channels and rates from 1000 to 384000.
    wanted.rate = static_cast<std::uint32_t>(sound.format.sampleRate());
    wanted.channels = static_cast<std::uint8_t>(sound.format.channelCount());
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Dorvane", PA_STREAM_PLAYBACK, nullptr, "Alert sound", &wanted,
                                      nullptr, nullptr, &error);
    if (!stream)
        return std::string("no sound server answers (") + pa_strerror(error) + ")";
    // The write returns once the samples are handed over, not heard; without the drain, freeing
    // the stream could cut off the end. A failed write skips the drain, so error keeps the write's
    // code.
    const bool played = pa_simple_write(stream, sound.samples.constData(),
                                        static_cast<size_t>(sound.samples.size()), &error) == 0 &&
                        pa_simple_drain(stream, &error) == 0;
    // Freed before the result is looked at, so both outcomes close the connection.
    pa_simple_free(stream);
    if (!played)
        return std::string("the sound server stopped the sound (") + pa_strerror(error) + ")";
    return std::nullopt;
}

} // namespace

// The scheduler stands first because the runner is built on it; members go in reverse order, so
// the runner is gone before it.
struct SoundQt::OwnRunner {
    SchedulerQt scheduler;
    tasks::TaskRunner runner;
    explicit OwnRunner(services::Log& log) : scheduler(log), runner(scheduler, log) {}
};

SoundQt::SoundQt(services::Log& log, tasks::TaskRunner& runner, std::function<QAudioDevice()> device,
                 bool useServer)
    : SoundQt(nullptr, &runner, log, std::move(device), useServer) {}

SoundQt::SoundQt(services::Log& log, std::function<QAudioDevice()> device, bool useServer)
    : SoundQt(std::make_unique<OwnRunner>(log), nullptr, log, std::move(device), useServer) {}

SoundQt::SoundQt(std::unique_ptr<OwnRunner> own, tasks::TaskRunner* runner, services::Log& log,
                 std::function<QAudioDevice()> device, bool useServer)
    : own_(std::move(own)), log_(log),
      device_(device ? std::move(device) : [] { return QMediaDevices::defaultAudioOutput(); }),
      useServer_(useServer) {
    // Reads own_, since own has been moved from. One of own and runner must be given, or a null
    // runner is dereferenced here.
    tasks::TaskRunner& sequences = own_ ? own_->runner : *runner;
    for (std::size_t i = 0; i < servers_.size(); ++i)
        servers_[i] = sequences.sequence("sound " + std::to_string(i + 1));
}

SoundQt::~SoundQt() {
    owner_.revoke(); // a sound being played out is not waited for here; its answer is dropped
}

void SoundQt::nameStreams() {
    if (!std::getenv("PULSE_PROP_OVERRIDE"))
        // Called from main() before any thread starts.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        ::setenv("PULSE_PROP_OVERRIDE", "application.name='Dorvane' application.icon_name='dorvane'", 0);
}

std::vector<std::string> SoundQt::soundResourcePaths() const {
    std::vector<std::string> paths;
    QDirIterator it(kSoundFolder, {QStringLiteral("*.wav")}, QDir::Files);
    while (it.hasNext())
        paths.push_back(it.next().toStdString());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::optional<std::vector<std::uint8_t>> SoundQt::soundResourceNamed(std::string_view fileName) const {
    const QString name = QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()));
    // "../x.wav" is refused for its slash and ".wav" for its leading dot, so a lookup stays
    // directly inside the sounds folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) ||
        !name.endsWith(QLatin1String(".wav")))
        return std::nullopt; // a resource name, never a path
    QFile file(kSoundFolder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void SoundQt::worked() {
    if (failing_)
        log_.line("Sound: alert sounds play again");
    failing_ = false;
    if (finished_)
        finished_(true);
}

void SoundQt::failed(const std::string& why) {
    if (!failing_)
        log_.line("Sound: alert sounds are silent: " + why);
    failing_ = true;
    if (finished_)
        finished_(false);
}

void SoundQt::playOnce(std::vector<std::uint8_t> wav) {
    auto parsed = parseWav(wav);
    if (!parsed) {
        if (!std::exchange(loggedUnplayable_, true))
            log_.line("Sound: the alert sound is not a WAV file that can be played");
        return;
    }
    // Shared, so the worker and the answer use one copy of the samples, whichever lives longer.
    auto sound = std::make_shared<const WavSound>(std::move(*parsed));
    if (!useServer_)
        return playWithQt(*sound);
    // With pending counts 1, 0, 0, 0 the second sequence is taken, so a sound stuck on the first
    // does not hold up the next alert. On a tie the earliest wins.
    tasks::Sequence& idlest =
        *std::min_element(servers_.begin(), servers_.end(),
                          [](const auto& a, const auto& b) { return a.pending() < b.pending(); });
    // The work captures the sound but not this, because it may outlast the object; the answer may
    // use this because revoking owner_ drops it.
    idlest.post(
        owner_, [sound](const tasks::StopToken&) { return playOnServer(*sound); },
        [this, sound](tasks::Outcome<std::optional<std::string>> outcome) {
            if (outcome.ok() && !*outcome.value)
                return worked();
            // No server that answers: a machine on bare ALSA, which Qt Multimedia may still reach.
            playWithQt(*sound);
        });
}

void SoundQt::playWithQt(const WavSound& sound) {
    const QAudioDevice device = device_();
    if (device.isNull())
        return failed("no sound output is available");
    if (!device.isFormatSupported(sound.format))
        return failed("the alert sound cannot be played on this output");
    // players_ owns the sink and the sink owns the buffer, so deleting the sink frees both.
    auto* sink = new QAudioSink(device, sound.format, &players_);
    auto* buffer = new QBuffer(sink);
    // Idle comes once the last data is handed over, not heard: a tail of silence as long as the
    // output's buffer lets the sound itself play out before the sink stops.
    QByteArray samples = sound.samples;
    // bytesForDuration counts in microseconds, so the tail lasts at least 0.3 seconds: for 16-bit
    // mono at 44100 Hz that is 13230 frames, or 26460 bytes.
    const qsizetype tail = std::max<qsizetype>(sink->bufferSize(), sound.format.bytesForDuration(300000));
    // Unsigned 8-bit samples rest at 0x80, the signed formats at 0; zeros in an 8-bit sound would
    // be full deflection, not silence.
    samples.append(tail, sound.format.sampleFormat() == QAudioFormat::UInt8 ? char(0x80) : char(0));
    buffer->setData(samples);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, sink](QAudio::State state) {
        if (state == QAudio::IdleState) {
            sink->stop(); // played to the end; stopping reports Stopped, below
        } else if (state == QAudio::StoppedState) {
            // An underrun counts as played, since running out of data is how a sound ends here.
            if (sink->error() == QAudio::NoError || sink->error() == QAudio::UnderrunError)
                worked();
            else
                failed("the sound output failed");
            // Deleted later because this runs inside the sink's own signal.
            sink->deleteLater();
        }
    });
    sink->start(buffer);
    if (sink->error() == QAudio::OpenError || sink->error() == QAudio::FatalError) {
        failed("the sound output cannot be opened");
        sink->deleteLater();
    }
}

} // namespace platform
