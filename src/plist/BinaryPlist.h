#pragma once

#include "plist/Value.h"

#include <cstdint>
#include <span>
#include <stdexcept>

namespace plist {

// Malformed input; the text says what is wrong and where ("binary property list: object 12 offset out of
// range").
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when the bytes start with the "bplist00" magic.
bool looksLikeBinaryPropertyList(std::span<const std::uint8_t> bytes);

// Decodes untrusted bplist00 bytes; every offset, count and reference is checked. Throws ParseError.
Value readBinaryPropertyList(std::span<const std::uint8_t> bytes);

// Encodes as bplist00 with shared identical scalars and minimal sizes. Throws TypeError for what cannot
// be written.
Data writeBinaryPropertyList(const Value& root);

} // namespace plist
