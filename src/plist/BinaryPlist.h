#pragma once

#include "plist/Value.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plist {

// Malformed input; the text says what is wrong and where ("binary property list: object 12 offset out of
// range").
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when the bytes start with the "bplist00" magic.
bool looksLikeBinaryPropertyList(std::span<const std::uint8_t> bytes);

// Decodes untrusted bplist00 bytes; every offset, count and reference is checked. Throws ParseError.
Value readBinaryPropertyList(std::span<const std::uint8_t> bytes);

// Untrusted bplist00 bytes read where they lie, one object at a time, for readers that visit only part
// of a large file or want its scalars without building the whole tree. Every offset, count and
// reference is checked when it is used; the bytes must outlive the view. Throws ParseError.
class BinaryPlistView {
public:
    // Checks the header and trailer.
    explicit BinaryPlistView(std::span<const std::uint8_t> bytes);

    std::uint64_t objectCount() const { return objectCount_; }
    std::uint64_t topObject() const { return topObject_; }

    // The type an object reads as (a set reads as an array), from its marker alone.
    Type typeOf(std::uint64_t index) const;

    // The references held by an array (or set) or a dictionary, checked against the file.
    struct Refs {
        std::size_t pos = 0;
        std::uint64_t count = 0;
    };
    Refs arrayRefs(std::uint64_t index) const;
    // Keys first, then as many values.
    Refs dictionaryRefs(std::uint64_t index) const;
    // Entry i of refs (i < count), range-checked; owner names the object in errors.
    std::uint64_t ref(std::uint64_t owner, const Refs& refs, std::uint64_t i) const;

    // A dictionary key: true when it is this text. Throws when the key is not a string.
    bool keyEquals(std::uint64_t index, std::string_view text) const;
    // An object that is not a container, as a value (a UID too). Throws for a container.
    Value scalar(std::uint64_t index) const;
    // The whole tree below an object, as readBinaryPropertyList builds it (depth, cycles and size
    // bounded across all calls on this view).
    Value materialize(std::uint64_t index) const;

private:
    std::uint64_t readUInt(std::size_t pos, std::size_t width) const;
    std::size_t offsetOf(std::uint64_t index) const;
    Refs refsOf(std::uint64_t index, unsigned kind) const;
    std::uint64_t readCount(std::uint64_t index, std::uint8_t marker, std::size_t& pos) const;
    std::int64_t readInteger(std::uint64_t index, std::size_t pos, unsigned sizeNibble) const;
    double readReal(std::uint64_t index, std::size_t pos, unsigned sizeNibble) const;
    std::string readStringAt(std::uint64_t index, std::uint8_t marker, std::size_t pos) const;
    Value readObject(std::uint64_t index, int depth) const;
    void need(std::uint64_t index, std::size_t pos, std::uint64_t length) const;
    void charge(std::uint64_t cost) const;

    std::span<const std::uint8_t> bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t topObject_ = 0;
    std::size_t tableOffset_ = 0;
    mutable std::uint64_t budget_ = 0;
    mutable std::vector<std::uint8_t> active_; // containers on the current path, to find cycles
};

// Encodes as bplist00 with shared identical scalars and minimal sizes. Throws TypeError for what cannot
// be written.
Data writeBinaryPropertyList(const Value& root);

} // namespace plist
