/*
 * Two decoders that turn base64 and quoted-printable text back into bytes, so that a test can
 * compare what was encoded with what went in.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mail_test {

inline std::string decodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        // The -1 covers padding and line breaks as well, which the loop below skips.
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0)
            continue;
        bits = (bits << 6) | std::uint32_t(v);
        count += 6;
        // Four characters give three bytes: count goes 6, 12 to 4, 10 to 2, 8 to 0.
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

inline std::string decodeQuotedPrintable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.substr(i + 1, 2) == "\r\n") {
            // A soft line break yields no output.
            i += 2;
        } else {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

} // namespace mail_test
