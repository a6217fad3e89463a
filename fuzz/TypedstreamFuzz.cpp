// Untrusted bytes through the typedstream reader and its attributed-string layer: whatever they accept
// must survive the keyed archiver and read back as the same text.
#include "richtext/AttributedStringArchive.h"
#include "richtext/Typedstream.h"
#include "richtext/TypedstreamAttributedString.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    (void)richtext::typedstream::looksLikeTypedstream(bytes);
    richtext::AttributedString text;
    try {
        text = richtext::decodeTypedstreamAttributedString(bytes);
    } catch (const plist::ParseError&) {
        return 0;
    }
    plist::Data written = richtext::encodeAttributedString(text);
    richtext::AttributedString back = richtext::decodeAttributedString(written);
    if (back.text() != text.text() || back.runs().size() != text.runs().size())
        std::abort();
    return 0;
}
