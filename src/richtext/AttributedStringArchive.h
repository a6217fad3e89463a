#pragma once

#include "plist/KeyedArchiveReader.h"
#include "plist/KeyedArchiveWriter.h"
#include "richtext/AttributedString.h"

#include <cstdint>
#include <span>

namespace richtext {

// The keyed archive of an attributed string (NSAttributedString, NSMutableAttributedString or
// NSTextStorage as root). Throws plist::ParseError / plist::ArchiveError for anything else.
AttributedString decodeAttributedString(std::span<const std::uint8_t> bytes);
AttributedString decodeAttributedString(const plist::ArchiveReader& reader, plist::Uid uid);

// Written as a text storage, as the Mac stores a reminder's rich text.
plist::Data encodeAttributedString(const AttributedString& text);
plist::Uid encodeAttributedString(plist::ArchiveWriter& writer, const AttributedString& text);

} // namespace richtext
