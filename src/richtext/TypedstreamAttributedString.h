#pragma once

#include "richtext/AttributedString.h"
#include "richtext/Typedstream.h"

#include <cstdint>
#include <span>

namespace richtext {

// A well-formed typedstream whose root is not an attributed string.
class NotAttributedStringError : public typedstream::Error {
public:
    using Error::Error;
};

// The attributed string (NSAttributedString, NSMutableAttributedString or NSTextStorage) at the root of
// a non-keyed archive. Fonts, colours, attachments, strings, numbers and data become our attribute
// values; attributes we cannot represent (paragraph styles, for one) are left out and their runs kept.
// Throws NotAttributedStringError for another root, typedstream::Error for malformed input.
AttributedString decodeTypedstreamAttributedString(std::span<const std::uint8_t> bytes);

} // namespace richtext
