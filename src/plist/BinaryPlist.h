#pragma once

#include "plist/Value.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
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

// What one read may build, in bytes of memory, charged as values are made. An object the file shares
// is built once and shared in memory too, so it is charged once; an XML parser's nodes weigh many times
// their text. The bound is absolute: with the file itself in memory, a read never costs much more than
// four times the file's size.
class ReadBudget {
public:
    // Three times the input's size plus 56 MB (a file of many small values, as a queue of 50,000
    // reminders is, takes about six times its size), at most
    // 800 MB: what the largest file Dorvane reads (kMaxStoredFileBytes) may take.
    static std::uint64_t forInput(std::uint64_t inputBytes);
    // XML comes only from elsewhere (Dorvane writes binary), and its parser's tree weighs most: three
    // times the input's size plus 32 MB, with the same ceiling.
    static std::uint64_t forXmlInput(std::uint64_t inputBytes);

    explicit ReadBudget(std::uint64_t bytes) : total_(bytes), left_(bytes) {}
    // False, charging nothing, when the cost does not fit in what is left.
    bool charge(std::uint64_t bytes) {
        if (bytes > left_)
            return false;
        left_ -= bytes;
        return true;
    }
    std::uint64_t total() const { return total_; }
    std::uint64_t left() const { return left_; }
    // "the size limit of 35 MB"
    std::string describe() const;

    // How many values a tree read from a file may stand for, as if nothing were shared: 16 Mi plus 8
    // per byte of the file. Sharing keeps memory bounded, but some readers walk the tree as it reads
    // (printing it, archiving it again); only objects shared in one another, level upon level, reach
    // this, while what Dorvane writes stays far below (a queue of reminders that all share one long
    // list of times, say).
    static std::uint64_t valueLimit(std::uint64_t inputBytes);

    // What values occupy in memory, roughly but never less: a value, plus the heap block of its text or
    // data; a container's element slots; a dictionary's entries (with room to grow) and its hash index.
    static std::uint64_t scalarCost(const Value& value);
    static std::uint64_t arrayCost(std::uint64_t count);
    static std::uint64_t dictionaryCost(std::uint64_t count);

private:
    std::uint64_t total_;
    std::uint64_t left_;
};

// How a read treats what it reads.
struct ReadOptions {
    // Bytes of memory the read may build; 0 for ReadBudget::forInput of the bytes.
    std::uint64_t budget = 0;
    // A date that is not finite or lies beyond the calendar's range refuses the file, unless this is set:
    // then it reads as null, for a reader that repairs damaged values (the stored settings) rather than
    // lose every other one.
    bool unusableDatesAsNull = false;
};

// Decodes untrusted bplist00 bytes; every offset, count and reference is checked. Throws ParseError.
Value readBinaryPropertyList(std::span<const std::uint8_t> bytes, const ReadOptions& options = {});

// Untrusted bplist00 bytes read where they lie, one object at a time, for readers that visit only part
// of a large file or want its scalars without building the whole tree. Every offset, count and
// reference is checked when it is used; the bytes must outlive the view. Throws ParseError.
class BinaryPlistView {
public:
    // Checks the header and trailer.
    explicit BinaryPlistView(std::span<const std::uint8_t> bytes, const ReadOptions& options = {});

    std::uint64_t objectCount() const { return objectCount_; }
    std::uint64_t topObject() const { return topObject_; }

    // The type an object reads as (a set reads as an array), from its marker alone.
    Type typeOf(std::uint64_t index) const {
        static constexpr Type kTypes[16] = {Type::Null,  Type::Integer,    Type::Real,   Type::Date,
                                            Type::Data,  Type::String,     Type::String, Type::Null,
                                            Type::Uid,   Type::Null,       Type::Array,  Type::Null,
                                            Type::Array, Type::Dictionary, Type::Null,   Type::Null};
        const std::uint8_t marker = bytes_[offsetOf(index)];
        if (marker == 0x08 || marker == 0x09)
            return Type::Boolean;
        return kTypes[marker >> 4]; // an unknown marker reads as null; reading the object says what is wrong
    }

    // The references held by an array (or set) or a dictionary, checked against the file.
    struct Refs {
        std::size_t pos = 0;
        std::uint64_t count = 0;
    };
    Refs arrayRefs(std::uint64_t index) const;
    // Keys first, then as many values.
    Refs dictionaryRefs(std::uint64_t index) const;
    // Entry i of refs (i < count), range-checked; owner names the object in errors.
    std::uint64_t ref(std::uint64_t owner, const Refs& refs, std::uint64_t i) const {
        const std::uint64_t ref = readUInt(refs.pos + static_cast<std::size_t>(i) * refSize_, refSize_);
        if (ref >= objectCount_)
            failRef(owner, ref);
        return ref;
    }

    // A dictionary key: true when it is this text. Throws when the key is not a string.
    bool keyEquals(std::uint64_t index, std::string_view text) const;
    // A UID object's reference, or nothing when the object is not a UID.
    std::optional<std::uint64_t> uid(std::uint64_t index) const;
    // An object that is not a container, as a value (a UID too); its size is bounded by the file.
    // Throws for a container.
    Value scalar(std::uint64_t index) const;
    // The whole tree below an object, as readBinaryPropertyList builds it (depth, cycles and the memory
    // it may take through shared objects bounded across all calls on this view).
    Value materialize(std::uint64_t index) const;

    // Charges values built from this view's objects elsewhere (a decoded archive, say) to its budget, so
    // that one read has one bound. Throws ParseError when they do not fit.
    void charge(std::uint64_t cost) const;
    const ReadBudget& budget() const { return budget_; }

private:
    // Offsets and references are read for every object visited: the usual widths take one load.
    std::uint64_t readUInt(std::size_t pos, std::size_t width) const {
        const std::uint8_t* p = bytes_.data() + pos;
        switch (width) {
        case 1:
            return p[0];
        case 2:
            return std::uint64_t{p[0]} << 8 | p[1];
        case 4: {
            std::uint32_t v;
            std::memcpy(&v, p, sizeof v);
            return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
        }
        case 8: {
            std::uint64_t v;
            std::memcpy(&v, p, sizeof v);
            return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
        }
        default: {
            std::uint64_t v = 0;
            for (std::size_t i = 0; i < width; ++i)
                v = (v << 8) | p[i];
            return v;
        }
        }
    }
    // Offsets are read from the table when an object is visited, so a reader that visits part of a file
    // never holds a copy of the whole table.
    std::size_t offsetOf(std::uint64_t index) const {
        if (index >= objectCount_)
            failOffset(index, 0);
        const std::uint64_t offset =
            readUInt(tableOffset_ + static_cast<std::size_t>(index) * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= tableOffset_)
            failOffset(index, offset);
        return static_cast<std::size_t>(offset);
    }
    [[noreturn]] void failOffset(std::uint64_t index, std::uint64_t offset) const;
    [[noreturn]] void failRef(std::uint64_t owner, std::uint64_t ref) const;
    Refs refsOf(std::uint64_t index, unsigned kind) const;
    std::uint64_t readCount(std::uint64_t index, std::uint8_t marker, std::size_t& pos) const;
    // An integer object's value: its 64 bits, and whether they are unsigned (a 16-byte integer above the
    // signed range) rather than signed.
    struct Integer {
        std::uint64_t bits = 0;
        bool isUnsigned = false;
    };
    Integer readInteger(std::uint64_t index, std::size_t pos, unsigned sizeNibble) const;
    double readReal(std::uint64_t index, std::size_t pos, unsigned sizeNibble) const;
    std::string readStringAt(std::uint64_t index, std::uint8_t marker, std::size_t pos) const;
    Value readObject(std::uint64_t index, int depth) const;
    Value readDate(std::uint64_t index, std::size_t pos) const;
    void need(std::uint64_t index, std::size_t pos, std::uint64_t length) const;

    std::span<const std::uint8_t> bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t topObject_ = 0;
    std::size_t tableOffset_ = 0;
    mutable ReadBudget budget_{0};
    bool unusableDatesAsNull_ = false;
    mutable std::vector<std::uint8_t> active_; // containers on the current path, to find cycles
    void countReferences() const;
    // Per object, how many containers refer to it (0, 1, or 2 for more); counted when first needed.
    mutable std::vector<std::uint8_t> references_;
    // Objects referred to more than once, as built the first time: each is built and charged once.
    struct Built {
        Value value;
        std::uint64_t values = 0; // in the tree it stands for, shared ones counted at every place
    };
    mutable std::unordered_map<std::uint64_t, Built> shared_;
    // The values of the trees built so far, as if nothing were shared; see ReadBudget::valueLimit.
    void countValues(std::uint64_t count) const;
    mutable std::uint64_t values_ = 0;
    std::uint64_t valueLimit_ = 0;
};

// Encodes as bplist00 with shared identical scalars and minimal sizes. Throws TypeError for what cannot
// be written.
Data writeBinaryPropertyList(const Value& root);

// A dictionary's entry, its key and value read where they lie.
struct DictionaryEntryRef {
    const std::string* key;
    const Value* value;
};
// The same for a root dictionary given as its entries (keys unique, in the order to write), so that a
// dictionary whose values are kept apart is written without first being copied into one tree.
Data writeBinaryDictionary(std::span<const DictionaryEntryRef> entries);

} // namespace plist
