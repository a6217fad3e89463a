/*
 * Picks the binary or the XML reader for a property list by looking at its content.
 */
#include "plist/PropertyList.h"

#include <string_view>

namespace plist {

Value readPropertyList(std::span<const std::uint8_t> bytes, const ReadOptions& options) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (looksLikeBinaryPropertyList(bytes))
        return readBinaryPropertyList(bytes, options);
    // Caught here so that the error names the version instead of complaining about XML.
    if (text.starts_with("bplist"))
        throw ParseError("binary property list: unsupported version \"" + std::string(text.substr(0, 8)) +
                         "\"");
    return readXmlPropertyList(bytes, options);
}

} // namespace plist
