// Alert sounds through a real PulseAudio server started by the test: a null sink whose monitor is
// recorded, so what the server played can be compared with the sound.
#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "platform/qt/system/SoundQt.h"
#include "platform/qt/system/SoundQtWav.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using testing_support::runFor;
using testing_support::runUntil;

// A private server with one null sink "rec" (44.1 kHz mono, as our sounds are), on a socket of its own.
class SoundServer {
public:
    explicit SoundServer(const QString& folder) : folder_(folder) {}
    ~SoundServer() { stop(); }

    QString socket() const { return folder_ + QStringLiteral("/native"); }

    bool start() {
        QFile::remove(socket());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", folder_);
        env.insert("XDG_RUNTIME_DIR", folder_);
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(QProcess::nullDevice());
        server_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                     "--disable-shm=yes", "--log-level=error", "-L",
                                     "module-null-sink sink_name=rec rate=44100 channels=1", "-L",
                                     "module-native-protocol-unix socket=" + socket() + " auth-anonymous=1"});
        return server_.waitForStarted(5000) && runUntil([&] { return QFile::exists(socket()); }, 5000);
    }
    void stop() {
        stopRecording();
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

    void record(const QString& file) {
        recorder_.start("parec",
                        {"--server=unix:" + socket(), "-d", "rec.monitor", "--raw", "--latency-msec=20",
                         "--format=s16le", "--rate=44100", "--channels=1", file});
        recorder_.waitForStarted(5000);
        runFor(300); // the recording runs before the sound starts
    }
    void stopRecording() {
        if (recorder_.state() != QProcess::NotRunning) {
            recorder_.terminate();
            recorder_.waitForFinished(5000);
        }
    }

private:
    QString folder_;
    QProcess server_;
    QProcess recorder_;
};

// Samples from the first to the last one louder than a whisper.
qsizetype audibleSpan(const QByteArray& samples) {
    const auto* s = reinterpret_cast<const qint16*>(samples.constData());
    const qsizetype n = samples.size() / 2;
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < n; ++i)
        if (std::abs(int(s[i])) > 64) {
            if (first < 0)
                first = i;
            last = i;
        }
    return first < 0 ? 0 : last - first + 1;
}

// The sound's last tenth of a second that is louder than a whisper: the part a sink stopped too early
// never plays.
QByteArray audibleEnd(const QByteArray& samples) {
    const auto* s = reinterpret_cast<const qint16*>(samples.constData());
    qsizetype last = samples.size() / 2 - 1;
    while (last > 0 && std::abs(int(s[last])) <= 64)
        --last;
    const qsizetype length = std::min<qsizetype>(4410, last + 1);
    return samples.mid((last + 1 - length) * 2, length * 2);
}

QByteArray contentOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SoundServer, TheWholeSoundIsPlayedAndAServerThatCameBackIsUsedAgain) {
    testing_support::qtApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SoundServer server(folder.path());
    ASSERT_TRUE(server.start()) << "pulseaudio did not start";
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + server.socket()).toUtf8());

    testing_support::RecordingLog log;
    std::vector<bool> finished;
    {
        // No Qt output to fall back on: what is heard went through the server.
        platform::SoundQt sound(log, [] { return QAudioDevice(); });
        sound.setFinishedHandler([&](bool played) { finished.push_back(played); });
        const auto wav = *sound.soundResourceNamed("round_pop_click.wav");
        const qsizetype expected = audibleSpan(platform::parseWav(wav)->samples);
        ASSERT_GT(expected, 44100 / 10);

        const auto playAndRecord = [&](const QString& file) {
            server.record(file);
            const std::size_t before = finished.size();
            sound.playOnce(wav);
            EXPECT_TRUE(runUntil([&] { return finished.size() > before; }, 10000));
            runFor(300);
            server.stopRecording();
            return contentOf(file);
        };
        const QByteArray end = audibleEnd(platform::parseWav(wav)->samples);

        // The server plays what it is given unchanged (same rate and format), so the sound's end is
        // in the recording sample for sample, and nearly all of it (the monitor may miss the very start).
        QByteArray heard = playAndRecord(folder.filePath("first.raw"));
        EXPECT_GE(audibleSpan(heard), expected * 9 / 10);
        EXPECT_TRUE(heard.contains(end)) << "the end of the sound was cut off";
        ASSERT_EQ(finished, std::vector<bool>{true});

        server.stop(); // the sound server goes away…
        sound.playOnce(wav);
        ASSERT_TRUE(runUntil([&] { return finished.size() == 2; }, 10000));
        EXPECT_FALSE(finished[1]);
        sound.playOnce(wav);
        ASSERT_TRUE(runUntil([&] { return finished.size() == 3; }, 10000));

        ASSERT_TRUE(server.start()); // …and comes back: the next alert is heard
        heard = playAndRecord(folder.filePath("again.raw"));
        EXPECT_TRUE(heard.contains(end));
        EXPECT_TRUE(finished.back());
    }
    EXPECT_EQ(
        std::count_if(log.lines.begin(), log.lines.end(),
                      [](const std::string& l) { return l.starts_with("Sound: alert sounds are silent"); }),
        1)
        << "told once, not at every alert";
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "Sound: alert sounds play again"), 1);
    if (previous.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", previous);
}

} // namespace
