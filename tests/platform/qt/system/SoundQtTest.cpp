/*
 * Checks the built-in alert sounds, playback without an output device, and the WAV parser's
 * refusals. The SoundQt tests pass in a function that returns a null QAudioDevice, so no Qt output
 * is there to play on, and a RecordingLog that keeps the logged lines for counting. The parser
 * test needs neither: it builds its files byte by byte in memory.
 */
#include "platform/qt/system/SoundQt.h"

#include "QtTestApplication.h"
#include "RecordingLog.h"
#include "platform/qt/system/SoundQtWav.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using testing_support::RecordingLog;

TEST(SoundQt, OurSoundsAreResourcesWithTheDefaultAmongThem) {
    testing_support::qtApplication();
    RecordingLog log;
    platform::SoundQt sound(log, [] { return QAudioDevice(); });
    const auto paths = sound.soundResourcePaths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), ":/sounds/round_pop_click.wav"), paths.end());
    EXPECT_GE(paths.size(), 2u);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        // Looks the sound up by bare file name: ":/sounds/round_pop_click.wav" becomes
        // "round_pop_click.wav".
        auto bytes = sound.soundResourceNamed(path.substr(path.find_last_of('/') + 1));
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(platform::parseWav(*bytes));
    }
    // A name that contains a path is refused even where it ends in an existing sound's name.
    for (const char* notAName : {"", "../sounds/round_pop_click.wav", "/etc/passwd", "missing.wav"})
        EXPECT_FALSE(sound.soundResourceNamed(notAName)) << notAName;
}

TEST(SoundQt, WithoutADeviceIsSilentAndLogsOnce) {
    testing_support::qtApplication();
    RecordingLog log;
    platform::SoundQt sound(
        log, [] { return QAudioDevice(); }, false);
    int finished = 0;
    sound.setFinishedHandler([&](bool played) {
        EXPECT_FALSE(played);
        ++finished;
    });
    const auto wav = *sound.soundResourceNamed("round_pop_click.wav");
    sound.playOnce(wav);
    sound.playOnce(wav);
    // Each playOnce has to report its end even though nothing is heard, so two calls give two
    // reports but a single log line.
    EXPECT_TRUE(testing_support::runUntil([&] { return finished == 2; }));
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(SoundQtWav, RefusesWhatIsNoPlainWav) {
    // The announced data size and the bytes really appended are separate arguments, so a header
    // can promise more than follows. The RIFF size stays 0, which the parser accepts, as the first
    // check below shows.
    auto wav = [](std::vector<std::uint8_t> fmt, std::uint32_t dataSize, std::size_t dataBytes) {
        std::vector<std::uint8_t> b = {'R',
                                       'I',
                                       'F',
                                       'F',
                                       0,
                                       0,
                                       0,
                                       0,
                                       'W',
                                       'A',
                                       'V',
                                       'E',
                                       'f',
                                       'm',
                                       't',
                                       ' ',
                                       static_cast<std::uint8_t>(fmt.size()),
                                       0,
                                       0,
                                       0};
        for (std::uint8_t c : fmt)
            b.push_back(c);
        for (std::uint8_t c : {'d', 'a', 't', 'a'})
            b.push_back(c);
        // Lowest byte first: 400 is written as 0x90, 0x01, 0, 0.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(dataSize >> (8 * i)));
        b.resize(b.size() + dataBytes);
        return b;
    };
    const std::vector<std::uint8_t> pcm16 = {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
    std::vector<std::uint8_t> adpcm = pcm16;
    // Only this byte differs from the accepted format, so the refusal below can have no other
    // cause.
    adpcm[0] = 2;
    EXPECT_TRUE(platform::parseWav(wav(pcm16, 4, 4)));
    EXPECT_FALSE(platform::parseWav(wav(pcm16, 400, 4))); // data longer than the file
    EXPECT_FALSE(platform::parseWav(wav(adpcm, 4, 4)));
    EXPECT_FALSE(platform::parseWav(wav({1, 0}, 4, 4))); // a format chunk cut short
    EXPECT_FALSE(platform::parseWav(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}));
}

} // namespace
