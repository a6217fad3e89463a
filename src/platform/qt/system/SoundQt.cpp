#include "platform/qt/system/SoundQt.h"

#include "platform/qt/system/SoundQtWav.h"
#include "platform/services/Log.h"

#include <QAudioSink>
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QMediaDevices>
#include <algorithm>

namespace platform {

namespace {

const QString kSoundFolder = QStringLiteral(":/sounds");

} // namespace

SoundQt::SoundQt(services::Log& log, std::function<QAudioDevice()> device)
    : log_(log), device_(device ? std::move(device) : [] { return QMediaDevices::defaultAudioOutput(); }) {}

SoundQt::~SoundQt() = default;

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
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) ||
        !name.endsWith(QLatin1String(".wav")))
        return std::nullopt; // a resource name, never a path
    QFile file(kSoundFolder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void SoundQt::logOnce(bool& logged, const char* text) {
    if (!logged)
        log_.line(text);
    logged = true;
}

void SoundQt::playOnce(std::vector<std::uint8_t> wav) {
    const QAudioDevice device = device_();
    if (device.isNull())
        return logOnce(loggedNoDevice_, "Sound: no sound output is available; alert sounds are silent");
    auto sound = parseWav(wav);
    if (!sound || !device.isFormatSupported(sound->format))
        return logOnce(loggedUnplayable_, "Sound: the alert sound cannot be played on this output");
    auto* sink = new QAudioSink(device, sound->format, &players_);
    auto* buffer = new QBuffer(sink);
    buffer->setData(sound->samples);
    buffer->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        if (state == QAudio::IdleState)
            sink->stop(); // played to the end; stopping reports Stopped, below
        else if (state == QAudio::StoppedState)
            sink->deleteLater();
    });
    sink->start(buffer);
}

} // namespace platform
