// Untrusted binary property lists: reading must never crash, and whatever reads must survive a
// write and a second read unchanged.
#include "plist/BinaryPlist.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plist::Value first;
    try {
        first = plist::readBinaryPropertyList({data, size});
    } catch (const plist::ParseError&) {
        return 0;
    }
    const plist::Data written = plist::writeBinaryPropertyList(first);
    plist::Value second;
    try {
        second = plist::readBinaryPropertyList(written);
    } catch (const plist::ParseError& e) {
        std::fprintf(stderr, "our own output does not read back: %s\n", e.what());
        std::abort();
    }
    // NaN never equals itself, so values that differ only there are compared by their encoding.
    if (!(second == first) && plist::writeBinaryPropertyList(second) != written) {
        std::fprintf(stderr, "value changed through a write and a read\n");
        std::abort();
    }
    return 0;
}
