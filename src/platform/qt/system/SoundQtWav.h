#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// The PCM samples of a WAV file and their format.
struct WavSound {
    QAudioFormat format;
    QByteArray samples;
};

// Reads an uncompressed PCM WAV file (8, 16 or 32 bits, 1 to 8 channels); nothing for anything else.
// Every length is checked against the bytes there are.
std::optional<WavSound> parseWav(std::span<const std::uint8_t> bytes);

} // namespace platform
