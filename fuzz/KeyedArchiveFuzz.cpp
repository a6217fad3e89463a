// Untrusted bytes through both archive readers; whatever they accept must survive our writer and read
// back the same (compared as written bytes, so NaNs compare too).
#include "plist/KeyedArchive.h"
#include "richtext/AttributedStringArchive.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void checkStandardValues(std::span<const std::uint8_t> bytes) {
    plist::Value value;
    try {
        value = plist::keyedUnarchive(bytes);
    } catch (const plist::ParseError&) {
        return;
    }
    plist::Data written = plist::keyedArchive(value);
    plist::Data again = plist::keyedArchive(plist::keyedUnarchive(written));
    if (written != again)
        std::abort();
}

void checkAttributedString(std::span<const std::uint8_t> bytes) {
    richtext::AttributedString text;
    try {
        text = richtext::decodeAttributedString(bytes);
    } catch (const plist::ParseError&) {
        return;
    }
    plist::Data written = richtext::encodeAttributedString(text);
    richtext::AttributedString back = richtext::decodeAttributedString(written);
    if (back.text() != text.text() || richtext::encodeAttributedString(back) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    checkStandardValues(bytes);
    checkAttributedString(bytes);
    return 0;
}
