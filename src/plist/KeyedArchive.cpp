/*
 * Archives a value or reads one back in a single call, with a fresh writer or reader for each
 * call.
 */
#include "plist/KeyedArchive.h"

#include "plist/KeyedArchiveReader.h"
#include "plist/KeyedArchiveWriter.h"

namespace plist {

Data keyedArchive(const Value& root) {
    ArchiveWriter writer;
    Uid top = writer.encode(root);
    return writer.finish(top);
}

Value keyedUnarchive(std::span<const std::uint8_t> bytes) {
    ArchiveReader reader(bytes);
    return reader.decodeStandard(reader.root());
}

} // namespace plist
