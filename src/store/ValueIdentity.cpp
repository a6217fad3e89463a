/*
 * Compares two property-list values for the same content and the same kind at each level.
 * identical creates the table of known pairs, and identicalIn dispatches on the type and hands
 * that table down through the two container helpers, which call back into it. The table lives for
 * one call, so nothing carries over between comparisons.
 */
#include "store/ValueIdentity.h"

#include <cmath>

namespace store {

namespace {

// Shared nodes are compared once (known), so trees that share compare in time bounded by their nodes.
bool identicalIn(const plist::Value& a, const plist::Value& b, plist::SharedPairs& known);

bool identicalArrays(const plist::Array& a, const plist::Array& b, plist::SharedPairs& known) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!identicalIn(a[i], b[i], known))
            return false;
    return true;
}

bool identicalDictionaries(const plist::Dictionary& a, const plist::Dictionary& b,
                           plist::SharedPairs& known) {
    if (a.size() != b.size())
        return false;
    // With equal sizes, finding each key of a in b leaves no room for extra keys in b: {x, y}
    // against {x, z} fails at y. Order plays no part.
    for (const auto& [key, value] : a) {
        const plist::Value* other = b.find(key);
        if (!other || !identicalIn(value, *other, known))
            return false;
    }
    return true;
}

bool identicalIn(const plist::Value& a, const plist::Value& b, plist::SharedPairs& known) {
    if (a.type() != b.type())
        return false;
    if (a.storage() && a.storage() == b.storage())
        return true;
    switch (a.type()) {
    case plist::Type::Real: // NaN is no change either
        return a.asReal() == b.asReal() || (std::isnan(a.asReal()) && std::isnan(b.asReal()));
    case plist::Type::Array:
        if (known.seen(a, b))
            return true;
        if (!identicalArrays(a.asArray(), b.asArray(), known))
            return false;
        // Remembered only once found equal; an unequal pair needs no entry, since false ends the
        // whole comparison.
        known.remember(a, b);
        return true;
    case plist::Type::Dictionary:
        if (known.seen(a, b))
            return true;
        if (!identicalDictionaries(a.asDictionary(), b.asDictionary(), known))
            return false;
        known.remember(a, b);
        return true;
    default:
        return a == b;
    }
}

} // namespace

bool identical(const plist::Value& a, const plist::Value& b) {
    plist::SharedPairs known;
    return identicalIn(a, b, known);
}

} // namespace store
