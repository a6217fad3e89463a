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
    // The bytes outlive the reader here, so they are read in place rather than copied.
    auto reader = ArchiveReader::view(bytes);
    return reader.decodeStandard(reader.root());
}

} // namespace plist
