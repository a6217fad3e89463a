#pragma once

#include "plist/BinaryPlist.h"
#include "plist/Value.h"
#include "plist/XmlPlist.h"

#include <cstdint>
#include <span>

namespace plist {

// Reads a binary or an XML property list, chosen by its content. Throws ParseError.
Value readPropertyList(std::span<const std::uint8_t> bytes, const ReadOptions& options = {});

} // namespace plist
