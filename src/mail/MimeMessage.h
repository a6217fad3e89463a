#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

// An image the HTML body refers to as "cid:<contentId>".
struct InlinePart {
    std::string contentId; // without the angle brackets
    std::string mimeType;
    std::string fileName;
    std::vector<std::uint8_t> bytes;
};

struct MessageParts {
    std::string from;
    std::string to;
    std::string subject; // as given; cleaned and encoded by the builder
    std::string body;    // UTF-8
    bool isHTML = false;
    std::vector<InlinePart> images; // only with an HTML body
    std::int64_t unixTime = 0;      // for the Date header
    std::string boundaryToken;      // unique per message: boundaries and the Message-ID are made from it
};

// A line feed becomes one space; every control or format character (Cc, Cf) goes.
std::string cleanSubject(std::string_view subject);

// A header value as RFC 2047 encoded words ("=?UTF-8?B?...?=") folded onto continuation lines when it is
// not plain printable ASCII; plain ASCII comes back unchanged.
std::string encodeHeaderText(std::string_view utf8);

// RFC 2045 quoted-printable with CRLF line ends; every line end of the text (CRLF, CR or LF) becomes one.
std::string quotedPrintable(std::string_view bytes);

// Base64 in lines of 76 characters, each ended by CRLF.
std::string base64Lines(const std::vector<std::uint8_t>& bytes);

// "Fri, 18 Dec 2026 20:11:00 +0000".
std::string rfc5322Date(std::int64_t unixTime);

// The whole message, headers and body, with CRLF line ends: multipart/mixed holding the one text part
// (and, when the HTML has images, a multipart/related of the HTML and its images in its place).
std::string buildMessage(const MessageParts& parts);

// A fresh random token for MessageParts::boundaryToken.
std::string newBoundaryToken();

} // namespace mail
