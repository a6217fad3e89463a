/*
 * Turns the bytes of a WAV file into a sample format and a copy of its samples. parseWav walks the
 * chunks in file order, lets formatChunk judge "fmt " and returns at the first "data" that follows
 * an accepted format; other chunks are stepped over.
 */
#include "platform/qt/system/SoundQtWav.h"

#include <string_view>

namespace platform {

namespace {

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    // The bytes 44 AC 00 00 give 0x44 + 0xAC * 256 = 44100. The top byte is widened first, because
    // shifting 0x80 or more by 24 would not fit an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

bool tagAt(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
    return std::string_view(reinterpret_cast<const char*>(b.data() + at), 4) == tag;
}

std::optional<QAudioFormat> formatChunk(std::span<const std::uint8_t> fmt) {
    if (fmt.size() < 16 || le16(fmt, 0) != 1) // PCM only
        return std::nullopt;
    const int channels = le16(fmt, 2);
    const auto rate = le32(fmt, 4);
    const int bits = le16(fmt, 14);
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000)
        return std::nullopt;
    QAudioFormat format;
    format.setChannelCount(channels);
    format.setSampleRate(static_cast<int>(rate));
    switch (bits) {
    case 8:
        format.setSampleFormat(QAudioFormat::UInt8);
        break;
    case 16:
        format.setSampleFormat(QAudioFormat::Int16);
        break;
    case 32:
        format.setSampleFormat(QAudioFormat::Int32);
        break;
    default:
        return std::nullopt;
    }
    return format;
}

} // namespace

std::optional<WavSound> parseWav(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE"))
        return std::nullopt;
    std::optional<QAudioFormat> format;
    std::size_t at = 12;
    // The subtraction cannot wrap: at starts at 12, within the checked size, and the loop breaks
    // once it passes the end.
    while (bytes.size() - at >= 8) {
        const std::size_t size = le32(bytes, at + 4);
        const std::size_t body = at + 8;
        // Compares with the bytes left instead of adding size to body, so a huge size cannot
        // overflow the check.
        if (size > bytes.size() - body)
            return std::nullopt;
        const auto chunk = bytes.subspan(body, size);
        if (tagAt(bytes, at, "fmt "))
            format = formatChunk(chunk);
        else if (tagAt(bytes, at, "data") && format)
            return WavSound{*format, QByteArray(reinterpret_cast<const char*>(chunk.data()),
                                                static_cast<qsizetype>(chunk.size()))};
        // A 5-byte chunk with its body at 20 puts the next header at 26, not 25.
        at = body + size + (size & 1); // chunks are padded to even lengths
        if (at > bytes.size())
            break;
    }
    return std::nullopt;
}

} // namespace platform
