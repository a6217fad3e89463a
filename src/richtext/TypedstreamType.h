#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace richtext::typedstream {

// One parsed Objective-C type encoding, as a typedstream announces its values.
struct Type {
    char code = 0;             // a scalar code, '[' for an array or '{' for a struct
    std::size_t count = 0;     // array length
    std::vector<Type> members; // array: the element type; struct: the fields
    std::size_t minBytes = 1;  // the fewest input bytes a value of this type is written in

    bool isByteArray() const { return code == '[' && (members[0].code == 'c' || members[0].code == 'C'); }
};

// Parses a type encoding such as "iI", "[12c]" or "{_NSRange=II}". Throws Error for anything a
// typedstream cannot hold or we do not read (pointers, unions, bit fields, empty structs).
std::vector<Type> parseTypes(std::string_view encoding, std::size_t maxDepth);

} // namespace richtext::typedstream
