/*
 * Turns a MessageParts into the text of an email, making values fit for the place they go to.
 * buildMessage drives the rest: the subject is cleaned and then encoded, the body goes out as
 * quoted-printable, and image bytes as base64 in short lines. Boundaries and the Message-ID come
 * from the caller's boundaryToken, so a token has to be made first, with newBoundaryToken, and
 * used for one message only.
 */
#include "mail/MimeMessage.h"

#include "plist/Utf.h"

#include <array>
#include <ctime>
#include <random>
#include <unicode/uchar.h>

namespace mail {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::size_t kMaxQuotedLine = 76; // with the "=" of a soft break

std::u32string codePoints(std::string_view utf8) {
    std::u16string units = plist::utf8ToUtf16(utf8);
    std::u32string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        if (plist::isHighSurrogate(u) && i + 1 < units.size() && plist::isLowSurrogate(units[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step of i then
            // passes over the low half.
            out += char32_t(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (plist::isHighSurrogate(u) || plist::isLowSurrogate(u)) {
            out += char32_t(0xFFFD);
        } else {
            out += u;
        }
    }
    return out;
}

bool isPlainHeaderText(std::string_view text) {
    if (text.size() > 900) // would need folding; encoded words fold cleanly
        return false;
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    // "=?" could be read as the start of an encoded word.
    return text.find("=?") == std::string_view::npos;
}

// Where a UTF-8 character starts (so encoded words never split one).
bool isCharacterStart(unsigned char c) {
    return (c & 0xC0) != 0x80;
}

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return std::uint32_t(static_cast<unsigned char>(bytes[k])); };
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t n = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += alphabet[(n >> 18) & 0x3F];
        out += alphabet[(n >> 12) & 0x3F];
        out += alphabet[(n >> 6) & 0x3F];
        out += alphabet[n & 0x3F];
    }
    // One or two bytes remain: the missing ones count as zero bits and "=" fills the group up to
    // four. "M" gives "TQ==", "Ma" gives "TWE=".
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = byte(i) << 16;
        if (rest == 2)
            n |= byte(i + 1) << 8;
        out += alphabet[(n >> 18) & 0x3F];
        out += alphabet[(n >> 12) & 0x3F];
        out += rest == 2 ? alphabet[(n >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

// For the right side of the Message-ID. A character that cannot stand in a host name, such as the
// ">" left over from a bracketed address, gives the fallback name, and so does a missing or empty
// domain.
std::string domainOf(std::string_view address) {
    auto at = address.rfind('@');
    std::string domain = at == std::string_view::npos ? std::string() : std::string(address.substr(at + 1));
    for (char c : domain)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-'))
            return "dorvane.invalid";
    return domain.empty() ? "dorvane.invalid" : domain;
}

void appendTextPart(std::string& out, const MessageParts& parts) {
    out += parts.isHTML ? "Content-Type: text/html; charset=UTF-8\r\n"
                        : "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    out += quotedPrintable(parts.body);
    // This line end belongs to the boundary line that follows, not to the body; a boundary must
    // start its own line even when the body ends without a line end.
    out += "\r\n";
}

// Header parameter values are quoted; the few characters that cannot stand there are dropped.
std::string quotedParameter(std::string_view value) {
    std::string out = "\"";
    for (unsigned char c : value)
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            out += static_cast<char>(c);
    return out + "\"";
}

} // namespace

// Works on code points, since the ICU category belongs to a whole character. A tab goes without
// leaving a space; the zero-width joiner goes too, which splits a joined emoji.
std::string cleanSubject(std::string_view subject) {
    std::string out;
    out.reserve(subject.size());
    for (char32_t c : codePoints(subject)) {
        // Has to come before the category test, which would drop the line feed as a control
        // character. In CRLF the CR is dropped and the LF becomes the space.
        if (c == '\n') {
            out += ' ';
            continue;
        }
        const auto type = u_charType(static_cast<UChar32>(c));
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR)
            continue;
        plist::appendUtf8(out, c);
    }
    return out;
}

std::string encodeHeaderText(std::string_view utf8) {
    if (isPlainHeaderText(utf8))
        return std::string(utf8);
    // The round trip through code points replaces lone surrogates before the text is cut into
    // words.
    std::string valid;
    for (char32_t c : codePoints(utf8))
        plist::appendUtf8(valid, c);
    // "=?UTF-8?B?" and "?=" leave 63 characters of base64 in a 75-character word: 45 bytes.
    constexpr std::size_t kBytesPerWord = 45;
    std::string out;
    std::size_t start = 0;
    while (start < valid.size()) {
        std::size_t end = std::min(valid.size(), start + kBytesPerWord);
        // Steps back to the start of a character, as each encoded word is decoded on its own. With
        // two-byte letters the cut at 45 moves to 44; the start + 1 bound makes every pass take at
        // least one byte.
        while (end < valid.size() && end > start + 1 &&
               !isCharacterStart(static_cast<unsigned char>(valid[end])))
            --end;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + base64(std::string_view(valid).substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

// One pass over the bytes: lineLength counts what stands on the current output line, and room
// starts a new line before a piece that would not fit. Printable runs are copied whole, other
// bytes one at a time.
std::string quotedPrintable(std::string_view bytes) {
    // Printable ASCII but "=" goes through as it is; space and tab too, except before a line end.
    static const auto printable = [] {
        std::array<bool, 256> table{};
        for (int c = 33; c <= 126; ++c)
            table[std::size_t(c)] = c != '=';
        return table;
    }();
    constexpr std::size_t kRoom = kMaxQuotedLine - 1; // characters before a soft break's "="
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8 + 16);
    std::size_t lineLength = 0;
    auto room = [&](std::size_t needed) {
        if (lineLength + needed > kRoom) {
            out += "=\r\n";
            lineLength = 0;
        }
    };
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            i += (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ? 2 : 1;
            out += "\r\n";
            lineLength = 0;
            continue;
        }
        // "From " at a line start is mangled by some mailbox formats: its "F" is encoded.
        const bool fromLine = c == 'F' && lineLength == 0 && bytes.substr(i, 5) == "From ";
        if (printable[c] && !fromLine) {
            room(1);
            std::size_t j = i + 1;
            // The run stops where the line is full, and the next pass makes the soft break: 80
            // letters at a line start give 75, "=", then 5. room(1) above leaves space for at
            // least one character, so i moves on.
            const std::size_t limit = std::min(n, i + (kRoom - lineLength));
            while (j < limit && printable[static_cast<unsigned char>(bytes[j])])
                ++j;
            out.append(bytes.data() + i, j - i);
            lineLength += j - i;
            i = j;
            continue;
        }
        // White space at the end of a line may be stripped on the way, so it is escaped there: "a
        // " at the end of the text gives "a=20".
        const bool atLineEnd = i + 1 == n || bytes[i + 1] == '\r' || bytes[i + 1] == '\n';
        if ((c == ' ' || c == '\t') && !atLineEnd) {
            room(1);
            out += static_cast<char>(c);
            ++lineLength;
        } else {
            // Asks for all three characters at once, so that a soft break never splits an escape.
            // It may still fall between two bytes of one UTF-8 character.
            room(3);
            out += '=';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
            lineLength += 3;
        }
        ++i;
    }
    return out;
}

std::string base64Lines(const std::vector<std::uint8_t>& bytes) {
    std::string encoded = base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::string out;
    out.reserve(encoded.size() + encoded.size() / 38 + 2);
    for (std::size_t i = 0; i < encoded.size(); i += 76) {
        out.append(encoded, i, 76);
        out += "\r\n";
    }
    return out;
}

std::string rfc5322Date(std::int64_t unixTime) {
    // Fixed English names, since strftime would follow the process locale and the header must not.
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday],
                  utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buffer.data();
}

// Four draws of 32 bits, each written as eight hex digits, give 32 characters that fit a boundary
// and a Message-ID alike.
std::string newBoundaryToken() {
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t n = random();
        for (int k = 0; k < 8; ++k, n >>= 4)
            token += kHex[n & 0x0F];
    }
    return token;
}

std::string buildMessage(const MessageParts& parts) {
    // "=_" cannot occur in the encoded parts: quoted-printable follows "=" with hex digits or a
    // line end, and base64 has no underscore. So no line of an encoded body can pass for a
    // boundary.
    const std::string mixed = "=_mixed_" + parts.boundaryToken;
    const std::string related = "=_related_" + parts.boundaryToken;
    std::string out;
    out.reserve(parts.body.size() + parts.body.size() / 8 + 1024);
    out += "From: " + parts.from + "\r\n";
    out += "To: " + parts.to + "\r\n";
    out += "Subject: " + encodeHeaderText(cleanSubject(parts.subject)) + "\r\n";
    out += "Date: " + rfc5322Date(parts.unixTime) + "\r\n";
    out += "Message-ID: <" + parts.boundaryToken + "@" + domainOf(parts.from) + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    out += "This is a message in MIME format.\r\n";
    out += "--" + mixed + "\r\n";
    // Images given with a plain text body are left out. The related part opens and closes inside
    // the mixed one, before the outer closing line.
    if (parts.isHTML && !parts.images.empty()) {
        out += "Content-Type: multipart/related; type=\"text/html\"; boundary=\"" + related + "\"\r\n\r\n";
        out += "--" + related + "\r\n";
        appendTextPart(out, parts);
        for (const auto& image : parts.images) {
            out += "--" + related + "\r\n";
            out += "Content-Type: " + image.mimeType + "\r\n";
            out += "Content-Transfer-Encoding: base64\r\n";
            out += "Content-ID: <" + image.contentId + ">\r\n";
            out += "Content-Disposition: inline";
            // A name outside plain ASCII is left out rather than encoded; the HTML finds the image
            // by its Content-ID.
            if (!image.fileName.empty() && isPlainHeaderText(image.fileName))
                out += "; filename=" + quotedParameter(image.fileName);
            out += "\r\n\r\n";
            out += base64Lines(image.bytes);
        }
        out += "--" + related + "--\r\n";
    } else {
        appendTextPart(out, parts);
    }
    out += "--" + mixed + "--\r\n";
    return out;
}

} // namespace mail
