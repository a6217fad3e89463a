#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// UTF conversions shared by the property-list codecs. Invalid input never throws: what cannot be
// decoded becomes U+FFFD, so that any stored text can still be read and written.
namespace plist {

bool isValidUtf8(std::string_view text);

constexpr bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void appendUtf8(std::string& out, char32_t c);
bool isAscii(std::string_view text);

// Big-endian UTF-16 (an even number of bytes) to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16BeToUtf8(std::span<const std::uint8_t> bytes);

// UTF-8 to UTF-16 code units; an invalid sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

} // namespace plist
