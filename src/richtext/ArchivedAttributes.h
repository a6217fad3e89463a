#pragma once

#include "plist/KeyedArchiveReader.h"
#include "plist/KeyedArchiveWriter.h"
#include "richtext/Attributes.h"

namespace richtext {

// One attribute value of an archived attributes dictionary: fonts, colours and attachments become
// our types, inline values plain values, and any other object is kept whole.
AttributeValue decodeAttributeValue(const plist::ArchiveReader& reader, plist::Uid uid);
plist::Uid encodeAttributeValue(plist::ArchiveWriter& writer, const AttributeValue& value);

} // namespace richtext
