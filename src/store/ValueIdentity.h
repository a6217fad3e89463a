#pragma once

#include "plist/Value.h"

namespace store {

// Equal content AND equal kinds all the way down: true and 1 are equal values but not identical ones,
// and a stored file must keep the kind it was given.
bool identical(const plist::Value& a, const plist::Value& b);

} // namespace store
