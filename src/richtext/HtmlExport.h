#pragma once

#include "richtext/AttributedString.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace richtext {

// Styled text as a small complete HTML document (UTF-8) for other applications to paste: one span per
// run carrying its font, size, colours and underline; images inline as data URIs. Everything taken
// from the text, font names and file names included, is escaped, so no input can become markup,
// style or script.
std::string toHtml(const AttributedString& text);

// The same with each image's src chosen by the caller (a mail's "cid:" reference to a part of its own);
// it is given the attachment and its MIME type and must return a safe attribute value.
using ImageSource = std::function<std::string(const Attachment& attachment, std::string_view mimeType)>;
std::string toHtml(const AttributedString& text, const ImageSource& imageSource);

// The MIME type of an image recognised by its first bytes (PNG, JPEG, GIF, TIFF, BMP, WebP); empty
// when the bytes are none of these.
std::string_view imageMimeType(std::span<const std::uint8_t> bytes);

std::string base64(std::span<const std::uint8_t> bytes);

} // namespace richtext
