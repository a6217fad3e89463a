#pragma once

#include "plist/BinaryPlist.h"
#include "plist/Value.h"

#include <cstdint>
#include <span>

namespace plist {

// A keyed archive that is malformed, or that holds something the caller did not ask for.
class ArchiveError : public ParseError {
public:
    using ParseError::ParseError;
};

// Archives a value tree the way Apple's keyed archiver archives the same Foundation objects: strings,
// numbers, booleans and data inline, dates as NSDate, arrays as NSMutableArray, dictionaries as
// NSMutableDictionary (the data dictionary is a mutable dictionary of mutable arrays on the Mac), equal
// strings and numbers stored once. Throws TypeError for a UID (it has no meaning outside an archive).
Data keyedArchive(const Value& root);

// Reads a keyed archive of standard objects only (arrays, dictionaries, strings, numbers, dates,
// data); any other class, a cycle or a malformed table throws ArchiveError (ParseError for a broken
// container).
Value keyedUnarchive(std::span<const std::uint8_t> bytes);

} // namespace plist
