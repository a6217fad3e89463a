/*
 * Walks the runs of a styled text and appends to one string a complete HTML page, with a span for
 * each run that still has units to write. For each such run, toHtml has the attributes turned into
 * CSS, escapes that as an attribute value, and then writes the characters. The index reached is
 * carried from run to run, because a character split by a run boundary is finished by the run it
 * starts in. Image bytes are recognised by their signature and embedded as base64 unless the
 * caller supplies the address.
 */
#include "richtext/HtmlExport.h"

#include "plist/Utf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace richtext {

using plist::appendUtf8;
using plist::isHighSurrogate;
using plist::isLowSurrogate;

namespace {

constexpr const char* kUnderlineAttribute = "NSUnderline";
constexpr const char* kStrikethroughAttribute = "NSStrikethrough";
constexpr const char* kBackgroundColorAttribute = "NSBackgroundColor";

// The code point at i and the index after it; an unpaired surrogate reads as U+FFFD.
std::pair<char32_t, std::size_t> codePointAt(std::u16string_view text, std::size_t i) {
    // Needs i inside the text. A pair adds ten bits from each half to 0x10000: D83D DE00 gives
    // 0x10000 + 0xF400 + 0x200 = 0x1F600.
    char16_t unit = text[i];
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
        return {0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), i + 2};
    if (isHighSurrogate(unit) || isLowSurrogate(unit))
        return {0xFFFD, i + 1};
    return {unit, i + 1};
}

// Escapes for text; attribute values are always double-quoted, so they keep their apostrophes.
void appendEscaped(std::string& out, char32_t c, bool inAttribute = false) {
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '"':
        out += "&quot;";
        break;
    case '\'':
        out += inAttribute ? "'" : "&#39;";
        break;
    default:
        appendUtf8(out, c);
    }
}

// Returns the value without its surrounding quotes, which the caller must write as double quotes
// since apostrophes stay bare. NUL is dropped.
std::string escapedAttribute(std::string_view utf8) {
    std::u16string units = plist::utf8ToUtf16(utf8);
    std::string out;
    for (std::size_t i = 0; i < units.size();) {
        auto [c, next] = codePointAt(units, i);
        i = next;
        if (c != 0)
            appendEscaped(out, c, true);
    }
    return out;
}

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string lowercase(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return out;
}

// to_chars ignores the locale, so the decimal separator is always the point CSS requires. The
// shortest form of a double takes at most 24 characters, so the buffer suffices.
std::string number(double value) {
    std::array<char, 32> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// A CSS string literal that stays one string whatever the name holds: every character but letters,
// digits, space, '-' and '_' becomes a hex escape, so quotes, backslashes, ';' and "</style>" are inert.
std::string cssString(std::string_view utf8) {
    // The name O'Brien becomes 'O\27 Brien', with the apostrophe as its hex code.
    std::u16string units = plist::utf8ToUtf16(utf8);
    std::string out = "'";
    for (std::size_t i = 0; i < units.size();) {
        auto [c, next] = codePointAt(units, i);
        i = next;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                     c == '-' || c == '_';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c != 0) {
            // Six digits are the most a code point needs (10ffff). to_chars writes no terminating
            // zero, hence the explicit end.
            std::array<char, 8> hex{};
            auto result = std::to_chars(hex.data(), hex.data() + hex.size(), std::uint32_t{c}, 16);
            out += '\\';
            out.append(hex.data(), result.ptr);
            out += ' '; // ends the escape; a following space in the name stays a space
        }
    }
    return out + "'";
}

void appendFont(std::string& style, const Font& font) {
    if (!font.name.empty()) {
        style += "font-family: " + cssString(font.name);
        // A PostScript name ("Helvetica-BoldOblique") rarely names an installed family here; offer
        // the family part too.
        auto dash = font.name.find('-');
        // "Helvetica-BoldOblique" yields 'Helvetica-BoldOblique', 'Helvetica'. A leading hyphen is
        // excluded because the family part would be empty.
        if (dash != std::string::npos && dash > 0)
            style += ", " + cssString(font.name.substr(0, dash));
        style += "; ";
    }
    // NaN, infinite, zero, negative and huge sizes write no font-size, leaving the reader's
    // default. Others keep two decimals: 12.3456 becomes 12.35.
    if (std::isfinite(font.size) && font.size > 0 && font.size <= 10000)
        style += "font-size: " + number(std::round(font.size * 100) / 100) + "pt; ";
    // The archived font flags' bits are not known well enough to trust; the name says the face.
    std::string name = lowercase(font.name);
    // Weight words count only from the first hyphen or space on, so "Arial Black" is bold while a
    // family such as "Blackadder" is not. Slant words are sought in the whole name.
    auto styleStart = name.find_first_of("- ");
    std::string face = styleStart == std::string::npos ? std::string() : name.substr(styleStart);
    if (face.find("bold") != std::string::npos || face.find("black") != std::string::npos ||
        face.find("heavy") != std::string::npos)
        style += "font-weight: bold; ";
    if (name.find("italic") != std::string::npos || name.find("oblique") != std::string::npos)
        style += "font-style: italic; ";
}

std::string rgba(const Color& color) {
    auto channel = [](double v) {
        // NaN is caught first because clamp would let it through and lround has no defined result
        // for it. A component of 0.5 gives 127.5, rounded to 128.
        v = std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
        return std::to_string(static_cast<int>(std::lround(v * 255)));
    };
    // An unreadable alpha counts as opaque, so the text stays visible.
    double alpha = std::isnan(color.alpha) ? 1 : std::clamp(color.alpha, 0.0, 1.0);
    return "rgba(" + channel(color.red) + ", " + channel(color.green) + ", " + channel(color.blue) + ", " +
           number(std::round(alpha * 1000) / 1000) + ")";
}

// A missing attribute, a value that is not a number, zero and negatives all mean off. The type is
// tested before asReal is called.
bool numberAbove0(const Attributes& attributes, const char* name) {
    auto it = attributes.find(name);
    if (it == attributes.end())
        return false;
    const auto* value = std::get_if<plist::Value>(&it->second);
    return value && value->isNumber() && value->asReal() > 0;
}

// Null both when the name is absent and when its value has another type, so callers need one test.
// The pointer refers into the map and lives no longer than it.
template <class T> const T* attribute(const Attributes& attributes, const char* name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : std::get_if<T>(&it->second);
}

std::string runStyle(const Attributes& attributes) {
    std::string style;
    if (const auto* font = attribute<Font>(attributes, kFontAttribute))
        appendFont(style, *font);
    if (const auto* color = attribute<Color>(attributes, kColorAttribute))
        style += "color: " + rgba(*color) + "; ";
    if (const auto* color = attribute<Color>(attributes, kBackgroundColorAttribute))
        style += "background-color: " + rgba(*color) + "; ";
    bool underline = numberAbove0(attributes, kUnderlineAttribute);
    bool strike = numberAbove0(attributes, kStrikethroughAttribute);
    // Both lines must share one declaration: a second text-decoration would replace the first.
    if (underline || strike)
        style += std::string("text-decoration:") + (underline ? " underline" : "") +
                 (strike ? " line-through" : "") + "; ";
    // Relies on every fragment above ending in "; "; a new one must do so too, or its last two
    // characters are cut off.
    if (!style.empty())
        style.resize(style.size() - 2); // the last "; "
    return style;
}

// An image as an inline element; nothing for bytes that are no image we know.
std::string imageElement(const Attachment& attachment, const ImageSource& imageSource) {
    // The type comes from the bytes, never from the file name.
    std::string_view mime = imageMimeType(attachment.contents);
    if (mime.empty())
        return {};
    // Only the caller's address needs escaping; base64 and the MIME names contain no character
    // special to HTML.
    std::string element =
        "<img src=\"" +
        (imageSource ? escapedAttribute(imageSource(attachment, mime))
                     : "data:" + std::string(mime) + ";base64," + base64(attachment.contents)) +
        "\"";
    if (!attachment.fileName.empty())
        element += " alt=\"" + escapedAttribute(attachment.fileName) + "\"";
    return element + ">";
}

bool isLineBreak(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

// Writes the units [start, end) of one run and answers where the next run's output starts: a surrogate
// pair or a "\r\n" that a run boundary splits is written whole by the run it starts in.
std::size_t appendRunText(std::string& out, std::u16string_view text, std::size_t start, std::size_t end,
                          const Attachment* attachment, const ImageSource& imageSource) {
    // The text passed in is the whole text, not just the run, so that lookahead can cross the
    // run's end. The result is therefore end or end + 1.
    std::size_t i = start;
    while (i < end) {
        auto [c, next] = codePointAt(text, i);
        if (c == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        i = next;
        if (isLineBreak(c))
            out += "<br>";
        else if (c == kAttachmentCharacter)
            out += attachment ? imageElement(*attachment, imageSource) : std::string();
        else if ((c < 0x20 && c != '\t') || c == 0x7F)
            continue; // control characters have no place in HTML text
        else
            appendEscaped(out, c);
    }
    return i;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
    // The length is checked first, so memcmp never reads past the bytes.
    return bytes.size() >= at + magic.size() &&
           std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

} // namespace

std::string_view imageMimeType(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    // The sv suffix takes the length from the literal itself. The TIFF signatures contain a zero
    // byte, at which a plain C string would stop.
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n"sv))
        return "image/png";
    if (startsWith(bytes, "\xFF\xD8\xFF"sv))
        return "image/jpeg";
    if (startsWith(bytes, "GIF87a"sv) || startsWith(bytes, "GIF89a"sv))
        return "image/gif";
    if (startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv))
        return "image/tiff";
    if (startsWith(bytes, "BM"sv) && bytes.size() >= 26) // a file header and at least a core header
        return "image/bmp";
    // Bytes 4 to 7 hold the RIFF chunk's size, which varies, so they are skipped.
    if (startsWith(bytes, "RIFF"sv) && startsWith(bytes, "WEBP"sv, 8))
        return "image/webp";
    return {};
}

std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each group of three bytes, counting a partial one: 4 bytes reserve (4 +
    // 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            out += alphabet[(n >> shift) & 0x3F];
    }
    // One byte left gives two characters and "==", two give three and "=". The single byte 0x4D
    // becomes "TQ==".
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        if (rest == 2)
            n |= std::uint32_t{bytes[i + 1]} << 8;
        out += alphabet[(n >> 18) & 0x3F];
        out += alphabet[(n >> 12) & 0x3F];
        out += rest == 2 ? alphabet[(n >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::string toHtml(const AttributedString& text) {
    return toHtml(text, ImageSource());
}

std::string toHtml(const AttributedString& text, const ImageSource& imageSource) {
    // Without pre-wrap a browser would collapse the repeated spaces and tabs that the text keeps.
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>"
                      "<body style=\"white-space: pre-wrap;\">";
    std::u16string_view units = text.text();
    std::size_t runStart = 0;
    std::size_t written = 0;
    for (const auto& run : text.runs()) {
        std::size_t runEnd = runStart + run.length;
        // A run whose units were all written by its predecessor gets no span. If a pair occupies
        // units 4 and 5 and a run ends at 5, written becomes 6, so a following run of length 1 is
        // skipped and a longer one starts at 6.
        if (written < runEnd) {
            std::string style = runStyle(run.attributes);
            out += style.empty() ? "<span>" : "<span style=\"" + escapedAttribute(style) + "\">";
            written = appendRunText(out, units, std::max(written, runStart), runEnd,
                                    attribute<Attachment>(run.attributes, kAttachmentAttribute), imageSource);
            out += "</span>";
        }
        runStart = runEnd;
    }
    return out + "</body></html>";
}

} // namespace richtext
