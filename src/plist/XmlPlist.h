#pragma once

#include "plist/BinaryPlist.h"
#include "plist/Value.h"

#include <cstdint>
#include <span>
#include <string>

namespace plist {

// Parses an XML property list, within the memory budget of the options. Throws ParseError.
Value readXmlPropertyList(std::span<const std::uint8_t> bytes, const ReadOptions& options = {});

// Writes an XML property list (UTF-8, with the usual DOCTYPE).
std::string writeXmlPropertyList(const Value& root);

} // namespace plist
