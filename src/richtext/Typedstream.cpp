/*
 * Decodes a typedstream, a serialised graph of objects, into a table of classes and objects and a
 * list of top-level groups. Reader makes a single pass over the bytes: the header fixes the byte
 * order, then each group names a type encoding, and the parsed types decide how the values after
 * it are read. Repeated strings, classes and objects are written as references to entries met
 * earlier, so entries must be numbered in the order they are read. A budget tied to the input size
 * and a depth limit bound the memory and recursion one input can cause. The Stream methods then
 * resolve table indexes and class chains in the finished result.
 */
#include "richtext/Typedstream.h"

#include "richtext/TypedstreamType.h"

#include <bit>
#include <cstring>
#include <limits>
#include <memory>

namespace richtext::typedstream {

namespace {

// Head bytes, read as signed numbers. Numbers from kFirstTag to kLastTag are never literal values; a
// reference is written as its index plus kFirstReference.
constexpr int kFirstTag = -128;
// As a byte this is 0x81. The first two tags announce an integer of two or four bytes, the third a
// float or double. New means the item is written out here, nil that there is none, and end closes
// an object.
constexpr int kTagInteger2 = -127;
constexpr int kTagInteger4 = -126;
constexpr int kTagReal = -125;
constexpr int kTagNew = -124;
constexpr int kTagNil = -123;
constexpr int kTagEnd = -122;
constexpr int kLastTag = -111;
// Index 0 is written as -110 and index 5 as -105. A single byte reaches index 237; higher ones use
// the longer integer forms.
constexpr std::int64_t kFirstReference = kLastTag + 1;

// Both signatures have the same length, which looksLikeTypedstream relies on when it checks for
// either.
constexpr std::string_view kLittleSignature = "streamtyped";
constexpr std::string_view kBigSignature = "typedstream";

bool isTag(int head) {
    return head >= kFirstTag && head <= kLastTag;
}

// Good for one run, which moves the result out. It keeps only a view of the bytes, so they must
// outlive it.
class Reader {
public:
    // The budget is the fixed part plus a share for each byte: with 1000 fixed units and 4 per
    // byte, 100 bytes allow 1400. If that sum could overflow, only the fixed part is used.
    // unitsPerByte is a divisor here and must not be zero.
    Reader(std::span<const std::uint8_t> bytes, Limits limits)
        : bytes_(bytes), limits_(limits), units_(limits.fixedUnits) {
        if (bytes.size() < (std::numeric_limits<std::size_t>::max() - units_) / limits.unitsPerByte)
            units_ += bytes.size() * limits.unitsPerByte;
    }

    Stream run() {
        header();
        // Each group reads at least the head of its type, so the loop always moves forward.
        while (at_ < bytes_.size())
            out_.top.push_back(group(0));
        return std::move(out_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Error("typedstream: " + what + " at offset " + std::to_string(at_));
    }

    // Pays for what is built, not for what is read, since a reference of one byte can copy out a
    // long string. The last unit cannot be spent: with 5 left, charging 4 works and charging 5
    // fails.
    void charge(std::size_t units) {
        if (units >= units_)
            fail("holds more than its size allows");
        units_ -= units;
    }

    // Compares with what is left instead of adding to at_, which could overflow for a huge count.
    // It relies on at_ never passing the end.
    void need(std::size_t count) const {
        if (count > bytes_.size() - at_)
            fail("ends early");
    }

    // Takes at most 8 bytes, most significant first. For a little-endian stream the index runs
    // backwards, so the bytes 34 12 give 0x1234.
    std::uint64_t fixed(std::size_t size) {
        need(size);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            std::size_t index = bigEndian_ ? i : size - 1 - i;
            value = (value << 8) | bytes_[at_ + index];
        }
        at_ += size;
        return value;
    }

    // The sign matters, since the tags are negative: byte 0x84 reads as -124, which is kTagNew.
    int head() { return static_cast<std::int8_t>(fixed(1)); }
    int peekHead() const {
        need(1);
        return static_cast<std::int8_t>(bytes_[at_]);
    }

    // The caller has already read the head. Without a tag the head is the value itself; with one,
    // two or four bytes follow. The bytes FF FF after a two-byte tag give -1 when signed and 65535
    // when not.
    std::int64_t integer(int head, bool isSigned) {
        if (head == kTagInteger2) {
            auto raw = static_cast<std::uint16_t>(fixed(2));
            return isSigned ? std::int64_t(static_cast<std::int16_t>(raw)) : std::int64_t(raw);
        }
        if (head == kTagInteger4) {
            auto raw = static_cast<std::uint32_t>(fixed(4));
            return isSigned ? std::int64_t(static_cast<std::int32_t>(raw)) : std::int64_t(raw);
        }
        if (isTag(head))
            fail("expected a number, found tag " + std::to_string(head & 0xFF));
        return isSigned ? head : (head & 0xFF);
    }

    // A real without its tag was stored as an integer, so 12.0 may be just the byte 12. With the
    // tag, the type and not the stream tells whether 4 or 8 bytes follow.
    double real(int head, bool isDouble) {
        if (head != kTagReal)
            return double(integer(head, true));
        if (isDouble)
            return std::bit_cast<double>(fixed(8));
        return std::bit_cast<float>(static_cast<std::uint32_t>(fixed(4)));
    }

    // A negative length, or one beyond the bytes left, is refused before anything is allocated for
    // it.
    std::size_t length(int head) {
        std::int64_t n = integer(head, true);
        if (n < 0 || std::uint64_t(n) > bytes_.size() - at_)
            fail("has a length of " + std::to_string(n) + " past the end");
        return std::size_t(n);
    }

    // Reads the length and then the bytes, without entering the string in the shared table. A
    // string of 40 bytes costs 1 + 40 / 16 = 3 units.
    std::string unshared(int head) {
        std::size_t n = length(head);
        std::string out(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        charge(1 + n / 16);
        return out;
    }

    // Serves both the string table and the object table. Head -108 means index 2, which needs a
    // table of at least three entries.
    std::size_t reference(int head, std::size_t tableSize, const char* what) {
        std::int64_t n = integer(head, true);
        if (n < kFirstReference || std::uint64_t(n - kFirstReference) >= tableSize)
            fail(std::string("refers to ") + what + " " + std::to_string(n - kFirstReference) + " of " +
                 std::to_string(tableSize));
        return std::size_t(n - kFirstReference);
    }

    // A string of the shared table (type encodings, class names, C strings); nothing for nil.
    std::optional<std::size_t> shared() {
        int h = head();
        if (h == kTagNil)
            return std::nullopt;
        if (h != kTagNew)
            return reference(h, strings_.size(), "string");
        // The new string takes the next index. Later references count on this order, so strings
        // must not be added anywhere else.
        strings_.push_back(unshared(head()));
        return strings_.size() - 1;
    }

    void header() {
        out_.streamerVersion = static_cast<std::uint8_t>(fixed(1));
        if (out_.streamerVersion != 3 && out_.streamerVersion != 4)
            fail("has streamer version " + std::to_string(out_.streamerVersion));
        std::string signature = unshared(head());
        if (signature == kBigSignature)
            bigEndian_ = true;
        else if (signature != kLittleSignature)
            fail("has no typedstream signature");
        // The byte order has to be known before the system version is read, as that number may
        // take more than one byte.
        out_.bigEndian = bigEndian_;
        out_.systemVersion = integer(head(), true);
    }

    // Parsed once per shared string: a stream may announce the same long type many times.
    std::shared_ptr<const std::vector<Type>> types(std::size_t stringIndex) {
        // The cache uses the same indexes as strings_, so it is grown to match before the lookup.
        if (typeCache_.size() < strings_.size())
            typeCache_.resize(strings_.size());
        auto& cached = typeCache_[stringIndex];
        if (!cached) {
            try {
                cached = std::make_shared<const std::vector<Type>>(
                    parseTypes(strings_[stringIndex], limits_.maxDepth));
            } catch (const Error& e) {
                // Thrown again through fail so that the message also tells the offset in the
                // stream.
                fail(e.what());
            }
        }
        return cached;
    }

    // One encoding can describe several values, which are then stored one after another: "iI" is
    // followed by a signed and an unsigned integer.
    Group group(std::size_t depth) {
        auto index = shared();
        if (!index)
            fail("has a value without a type");
        Group out;
        out.type = strings_[*index];
        auto parsed = types(*index); // held: reading the values may grow the cache
        for (const Type& type : *parsed)
            out.values.push_back(value(type, depth));
        return out;
    }

    Value value(const Type& type, std::size_t depth) {
        // Arrays, structures and nested objects all come back through here one level deeper, so
        // this one check bounds the recursion.
        if (depth > limits_.maxDepth)
            fail("nests too deeply");
        // Charged for every value because some take no bytes at all, such as a structure without
        // members, and a large array of them would otherwise be free.
        charge(1);
        Value out;
        out.code = type.code;
        switch (type.code) {
        case 'f':
        case 'd':
            out.kind = Value::Kind::Real;
            out.real = real(head(), type.code == 'd');
            return out;
        case '+':
            return text(out, [&](int h) { return unshared(h); });
        // These refer to the shared table, while '+' above carries its own bytes. text has already
        // ruled out nil, so shared returns an index here.
        case '*':
        case '%':
        case ':':
            return text(out, [&](int) {
                at_ -= 1; // the head belongs to the shared string
                return strings_[*shared()];
            });
        case '@':
            return object(out, depth);
        case '#':
            return classValue(out);
        case '[':
            return array(out, type, depth);
        case '{':
            out.kind = Value::Kind::Compound;
            for (const Type& member : type.members)
                out.elements.push_back(value(member, depth + 1));
            return out;
        // Lower-case codes are signed and the others unsigned: the byte 0xFF is -1 for 'i' and 255
        // for 'I'.
        default:
            out.kind = Value::Kind::Integer;
            out.integer = integer(head(), type.code >= 'a' && type.code <= 'z');
            return out;
        }
    }

    // For nil the value goes back with only its code set. The extra charge covers the copy, which
    // for a shared string can be far longer than the reference to it.
    template <class Read> Value text(Value& out, Read read) {
        int h = head();
        if (h == kTagNil)
            return out;
        out.kind = Value::Kind::Text;
        out.bytes = read(h);
        charge(out.bytes.size() / 16);
        return out;
    }

    Value array(Value& out, const Type& type, std::size_t depth) {
        // Checked before any element is read, so a huge count fails at once. It also guards the
        // raw copy below, so minBytes of a byte array must be no less than its count.
        if (type.minBytes > bytes_.size() - at_)
            fail("has an array of " + std::to_string(type.count) + " past the end");
        if (type.isByteArray()) {
            out.kind = Value::Kind::Bytes;
            out.bytes.assign(reinterpret_cast<const char*>(bytes_.data() + at_), type.count);
            at_ += type.count;
            charge(type.count / 16);
            return out;
        }
        out.kind = Value::Kind::Compound;
        for (std::size_t i = 0; i < type.count; ++i)
            out.elements.push_back(value(type.members[0], depth + 1));
        return out;
    }

    Value classValue(Value& out) {
        // Only peeks, because classChain reads this head itself when it is not nil.
        int h = peekHead();
        if (h == kTagNil) {
            ++at_;
            return out;
        }
        out.kind = Value::Kind::Class;
        out.integer = std::int64_t(classChain());
        return out;
    }

    Value object(Value& out, std::size_t depth) {
        int h = head();
        if (h == kTagNil)
            return out;
        out.kind = Value::Kind::Object;
        // Anything but new is a reference, possibly to an object that is still being read.
        if (h != kTagNew) {
            out.integer = std::int64_t(reference(h, out_.table.size(), "object"));
            return out;
        }
        // The slot is taken before the class and contents are read, because the numbering starts
        // with the object: the first object is 0, its class 1 and its superclass 2. The contents
        // may also refer back to this object. The slot is filled by index at the end, since the
        // table can grow and move meanwhile.
        std::size_t index = out_.table.size();
        out_.table.emplace_back();
        charge(1);
        Object contents;
        contents.classIndex = classChain();
        // Groups continue until the end tag, which is then skipped. If the data runs out first,
        // peekHead fails.
        while (peekHead() != kTagEnd)
            contents.groups.push_back(group(depth + 1));
        ++at_;
        out_.table[index] = std::move(contents);
        out.integer = std::int64_t(index);
        return out;
    }

    // A class with its superclasses: new ones are written out up to a nil, a known one by reference.
    std::size_t classChain() {
        std::optional<std::size_t> first;
        std::size_t previous = 0;
        // For new classes A and B followed by nil, A is returned with B as its superclass. A
        // reference ends the chain at once, since that class already has its own superclass
        // recorded.
        for (std::size_t steps = 0;; ++steps) {
            if (steps > limits_.maxDepth)
                fail("has a class chain too long");
            int h = head();
            if (h == kTagNil)
                break;
            std::size_t index = 0;
            if (h == kTagNew) {
                auto name = shared();
                if (!name)
                    fail("has a class without a name");
                // Braces evaluate from left to right, so the number after the name is read in its
                // turn. The class is added only after both.
                Class cls{strings_[*name], integer(head(), true), std::nullopt};
                index = out_.table.size();
                out_.table.emplace_back(std::move(cls));
                charge(1);
            } else {
                index = reference(h, out_.table.size(), "class");
                if (!std::holds_alternative<Class>(out_.table[index]))
                    fail("refers to object " + std::to_string(index) + " as a class");
            }
            // Linked by index and not by pointer, because adding a class may move the table.
            if (first)
                std::get<Class>(out_.table[previous]).superclass = index;
            else
                first = index;
            previous = index;
            if (h != kTagNew)
                break;
        }
        if (!first)
            fail("has an object without a class");
        return *first;
    }

    std::span<const std::uint8_t> bytes_;
    Limits limits_;
    // What is left of the budget; charge keeps it above zero once something has been charged.
    std::size_t units_;
    std::size_t at_ = 0;
    bool bigEndian_ = false;
    // Numbered separately from the classes and objects, which share the indexes of out_.table.
    std::vector<std::string> strings_;
    std::vector<std::shared_ptr<const std::vector<Type>>> typeCache_;
    Stream out_;
};

} // namespace

// Classes are in the same table, so an index that exists can still be refused here.
const Object& Stream::object(std::size_t index) const {
    if (index >= table.size())
        throw Error("typedstream: no object " + std::to_string(index));
    const auto* found = std::get_if<Object>(&table[index]);
    if (!found)
        throw Error("typedstream: entry " + std::to_string(index) + " is not a complete object");
    return *found;
}

const Object& Stream::object(const Value& value) const {
    if (value.kind != Value::Kind::Object)
        throw Error("typedstream: expected an object");
    return object(std::size_t(value.integer));
}

// Lists the object's own class first, then its superclasses. The views point into the table, so
// they last only as long as the stream and its table stay as they are.
std::vector<std::string_view> Stream::classChain(std::size_t objectIndex) const {
    std::vector<std::string_view> chain;
    std::optional<std::size_t> at = object(objectIndex).classIndex;
    while (at) {
        const auto* cls = *at < table.size() ? std::get_if<Class>(&table[*at]) : nullptr;
        // A superclass reference may lead back to a class of the same chain; the length check ends
        // such a loop once 65 names are collected.
        if (!cls || chain.size() > 64)
            throw Error("typedstream: broken class chain of object " + std::to_string(objectIndex));
        chain.push_back(cls->name);
        at = cls->superclass;
    }
    return chain;
}

// Compares exact names, with the object's own class included.
bool Stream::isKindOf(std::size_t objectIndex, std::string_view name) const {
    for (std::string_view cls : classChain(objectIndex))
        if (cls == name)
            return true;
    return false;
}

// The chain holds at least the object's own class, or classChain has thrown, so front has
// something to return.
std::string_view Stream::className(std::size_t objectIndex) const {
    return classChain(objectIndex).front();
}

// Looks only at the version byte, the length byte and the 11 characters of the signature. A stream
// that passes can still make decode throw.
bool looksLikeTypedstream(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2 + kLittleSignature.size() || (bytes[0] != 3 && bytes[0] != 4) ||
        bytes[1] != kLittleSignature.size())
        return false;
    std::string_view signature(reinterpret_cast<const char*>(bytes.data() + 2), kLittleSignature.size());
    return signature == kLittleSignature || signature == kBigSignature;
}

// The result holds copies, so the bytes are needed only during the call. Malformed input throws
// Error, and no partly read stream is returned.
Stream decode(std::span<const std::uint8_t> bytes, Limits limits) {
    return Reader(bytes, limits).run();
}

} // namespace richtext::typedstream
