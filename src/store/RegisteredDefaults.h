#pragma once

#include "plist/Value.h"

namespace store {

// Every setting registered at start, in registration order, with the type and value of its default.
// The preferences file holds these keys with these value types, so a file from the Mac reads unchanged.
plist::Dictionary registeredDefaults();

} // namespace store
