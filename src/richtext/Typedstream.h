#pragma once

#include "plist/BinaryPlist.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A generic reader of the non-keyed archives NSArchiver writes ("typedstream"). Every value in such an
// archive is preceded by its type encoding and every object ends with a marker, so an object's contents
// can be read without knowing its class; interpreting them is left to the caller.
namespace richtext::typedstream {

// Input that is not a well-formed typedstream, or that holds something the caller cannot use.
class Error : public plist::ParseError {
public:
    using ParseError::ParseError;
};

struct Limits {
    std::size_t maxDepth = 48; // objects within objects, and arrays/structs within each other
    // What may be built, in values and copied bytes, per input byte (plus a fixed allowance).
    std::size_t unitsPerByte = 4;
    std::size_t fixedUnits = 4096;
};

struct Value {
    enum class Kind { Nil, Integer, Real, Text, Bytes, Object, Class, Compound };
    Kind kind = Kind::Nil;
    char code = 0;               // the type code it was read with ('i', 'f', '+', '*', '@', '[', ...)
    std::int64_t integer = 0;    // Integer; the table index for Object and Class
    double real = 0;             // Real
    std::string bytes;           // Text (C strings, atoms, selectors, "+" strings) and Bytes ("[Nc]")
    std::vector<Value> elements; // Compound: array elements or struct fields
};

// The values written by one encodeValuesOfObjCTypes call: its type encoding and one value per type.
struct Group {
    std::string type;
    std::vector<Value> values;
};

struct Class {
    std::string name;
    std::int64_t version = 0;
    std::optional<std::size_t> superclass; // index in the table
};

struct Object {
    std::size_t classIndex = 0;
    std::vector<Group> groups;
};

// Objects and classes share one numbering, in the order they first appear. An entry stays empty
// (monostate) only while its object is being read.
using Entry = std::variant<std::monostate, Object, Class>;

class Stream {
public:
    bool bigEndian = false;
    int streamerVersion = 0;
    std::int64_t systemVersion = 0;
    std::vector<Group> top; // the top-level values, in order
    std::vector<Entry> table;

    // The object a value refers to; throws Error when it is not a complete object.
    const Object& object(const Value& value) const;
    const Object& object(std::size_t index) const;
    // Class name first, up to NSObject; throws Error on a broken chain.
    std::vector<std::string_view> classChain(std::size_t objectIndex) const;
    bool isKindOf(std::size_t objectIndex, std::string_view className) const;
    std::string_view className(std::size_t objectIndex) const;
};

// True when the bytes start like a typedstream header (either byte order).
bool looksLikeTypedstream(std::span<const std::uint8_t> bytes);

// Reads a whole typedstream. Throws Error.
Stream decode(std::span<const std::uint8_t> bytes, Limits limits = {});

} // namespace richtext::typedstream
