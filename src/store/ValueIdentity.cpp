/*
 * Compares two property list values by kind and content, with identical() and the two container
 * helpers calling one another down through nested arrays and dictionaries.
 */
#include "store/ValueIdentity.h"

#include <cmath>

namespace store {

namespace {

bool identicalArrays(const plist::Array& a, const plist::Array& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!identical(a[i], b[i]))
            return false;
    return true;
}

bool identicalDictionaries(const plist::Dictionary& a, const plist::Dictionary& b) {
    if (a.size() != b.size())
        return false;
    // Looking up the keys of a in b is enough: the sizes are equal and keys are unique, so b
    // cannot hold an extra one.
    for (const auto& [key, value] : a) {
        const plist::Value* other = b.find(key);
        if (!other || !identical(value, *other))
            return false;
    }
    return true;
}

} // namespace

bool identical(const plist::Value& a, const plist::Value& b) {
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case plist::Type::Real: // NaN is no change either
        return a.asReal() == b.asReal() || (std::isnan(a.asReal()) && std::isnan(b.asReal()));
    case plist::Type::Array:
        return identicalArrays(a.asArray(), b.asArray());
    case plist::Type::Dictionary:
        return identicalDictionaries(a.asDictionary(), b.asDictionary());
    default:
        // The kinds already match here, so true and 1 have been told apart before this looser
        // comparison.
        return a == b;
    }
}

} // namespace store
