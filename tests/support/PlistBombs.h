#pragma once

#include "plist/Value.h"

#include <cstddef>
#include <string>
#include <vector>

// Property lists made to cost far more memory to read than their size, for the tests and benchmarks of
// the readers' budget. Each is about `bytes` long; padding, where needed, is a data object.
namespace testsupport {

struct PlistBomb {
    std::string name;
    plist::Data bytes;
    bool keyedArchive = false; // read with keyedUnarchive, not readPropertyList
};

// Binary: a chain of arrays, each holding the next twice, so the tree doubles at every level.
plist::Data sharedReferenceBomb(std::size_t bytes);
// XML: one array of as many <true/> as fit, each a node of the XML parser's tree.
plist::Data wideXmlBomb(std::size_t bytes);
// XML: arrays nested as deep as fit.
plist::Data deepXmlBomb(std::size_t bytes);
// A keyed archive of NSArrays, each holding the next twice.
plist::Data keyedArchiveBomb(std::size_t bytes);

// Bomb `kind` (0 to kPlistBombKinds - 1) of about that size; made one at a time, as each is large.
inline constexpr int kPlistBombKinds = 4;
PlistBomb plistBomb(int kind, std::size_t bytes);

} // namespace testsupport
