// Writer for bplist00. Identical scalars are written once and shared, as CoreFoundation does, so that
// keyed archives (which repeat class names and keys everywhere) stay small.
#include "plist/BinaryPlist.h"
#include "plist/Utf.h"

#include <bit>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plist {

namespace {

// Our reader refuses deeper trees, so writing one would produce a file we could not read back.
constexpr int kMaxDepth = 512;

// One object of the output file; its position in the Flattener's list is the number other objects
// use to refer to it. It points into the caller's values and texts instead of copying them, so
// those must outlive encoding.
struct Object {
    const Value* value = nullptr;      // null for a dictionary key, and for a root given as its entries
    const std::string* text = nullptr; // string values and dictionary keys
    // A dictionary of 3 entries holds 6 numbers: keys at 0 to 2, their values at 3 to 5.
    std::vector<std::uint64_t> refs;   // arrays: elements; dictionaries: keys, then values
};

// Turns a value tree into a flat list of objects that refer to one another by number. The root has
// to be added first, because encode() names object 0 as the top object.
class Flattener {
public:
    std::uint64_t add(const Value& v, int depth);
    void addRootDictionary(std::span<const DictionaryEntryRef> entries);
    std::vector<Object>& objects() { return objects_; }

private:
    std::uint64_t addString(const std::string& s, const Value* v);
    std::uint64_t addContainer(const Value& v, int depth);
    std::uint64_t addUnshared(const Value& v, int depth);
    // The list's current size is the number a new object will get, so it is offered to the map
    // before the push. If the key is already there, the list stays as it is and the earlier number
    // is returned.
    template <typename Map, typename Key> std::uint64_t unique(Map& map, const Key& key, const Value& v) {
        auto [it, inserted] = map.try_emplace(key, objects_.size());
        if (inserted)
            objects_.push_back(Object{&v, nullptr, {}});
        return it->second;
    }

    std::vector<Object> objects_;
    // The views in this map and the next look into the caller's texts and bytes, which must stay
    // unchanged while the Flattener lives.
    std::unordered_map<std::string_view, std::uint64_t> strings_;
    std::unordered_map<std::string_view, std::uint64_t> data_;
    std::unordered_map<std::int64_t, std::uint64_t> integers_;
    std::unordered_map<std::uint64_t, std::uint64_t> largeUnsigned_;
    std::unordered_map<std::uint64_t, std::uint64_t> reals_; // by bit pattern: keeps -0.0 and NaNs apart
    std::unordered_map<std::uint64_t, std::uint64_t> dates_;
    std::unordered_map<std::uint64_t, std::uint64_t> uids_;
    std::unordered_map<int, std::uint64_t> constants_; // null, false, true
    // Keyed by address, not content: a container met again through the same storage is not walked
    // twice.
    std::unordered_map<const void*, std::uint64_t> byStorage_;
};

// A key and a string value with the same text become one object, whichever comes first. A null v
// does no harm, since the encoder looks at the text before the value.
std::uint64_t Flattener::addString(const std::string& s, const Value* v) {
    auto [it, inserted] = strings_.try_emplace(std::string_view(s), objects_.size());
    if (inserted)
        objects_.push_back(Object{v, &s, {}});
    return it->second;
}

// Takes its number before adding its children, which puts a root container at 0. Containers are
// not compared by content, so two equal arrays with separate storage are written twice.
std::uint64_t Flattener::addContainer(const Value& v, int depth) {
    const std::uint64_t index = objects_.size();
    objects_.push_back(Object{&v, nullptr, {}});
    std::vector<std::uint64_t> refs;
    if (v.isArray()) {
        refs.reserve(v.asArray().size());
        for (const Value& element : v.asArray())
            refs.push_back(add(element, depth + 1));
    } else {
        const Dictionary& dict = v.asDictionary();
        refs.reserve(dict.size() * 2);
        // Two passes over the entries, because the format stores all key references before the
        // value references.
        for (const auto& entry : dict)
            refs.push_back(addString(entry.first, nullptr));
        for (const auto& entry : dict)
            refs.push_back(add(entry.second, depth + 1));
    }
    // Indexed afresh: adding children may have grown the vector and moved its elements, so a
    // reference taken earlier would dangle.
    objects_[index].refs = std::move(refs);
    return index;
}

// Needs an empty Flattener, as it fills object 0. That object has neither value nor text, which
// tells the encoder it is this dictionary. Entry values start at depth 1, as they would under a
// root passed to add().
void Flattener::addRootDictionary(std::span<const DictionaryEntryRef> entries) {
    objects_.push_back(Object{});
    std::vector<std::uint64_t> refs;
    refs.reserve(entries.size() * 2);
    for (const DictionaryEntryRef& entry : entries)
        refs.push_back(addString(*entry.key, nullptr));
    for (const DictionaryEntryRef& entry : entries)
        refs.push_back(add(*entry.value, 1));
    objects_[0].refs = std::move(refs);
}

std::uint64_t Flattener::add(const Value& v, int depth) {
    if (depth > kMaxDepth)
        throw TypeError("property list nested deeper than " + std::to_string(kMaxDepth) + " levels");
    // What is shared in memory is written once and referred to, so a file never holds more than its
    // values do, and equal texts and data many values hold are compared once.
    if (v.sharesStorage()) {
        // The 0 is a placeholder until the real number is known.
        auto [it, inserted] = byStorage_.try_emplace(v.storage(), 0);
        if (!inserted)
            return it->second;
        const std::uint64_t index = addUnshared(v, depth);
        // Looked up again because adding children can rehash the map and invalidate the iterator.
        byStorage_[v.storage()] = index;
        return index;
    }
    return addUnshared(v, depth);
}

// Each kind has its own map, so integer 1, real 1.0 and true remain three objects.
std::uint64_t Flattener::addUnshared(const Value& v, int depth) {
    switch (v.type()) {
    case Type::Null:
        return unique(constants_, 0, v);
    case Type::Boolean:
        return unique(constants_, v.asBool() ? 2 : 1, v);
    case Type::Integer:
        if (v.isLargeUnsigned())
            return unique(largeUnsigned_, v.asUnsigned(), v);
        return unique(integers_, v.asInteger(), v);
    case Type::Real:
        return unique(reals_, std::bit_cast<std::uint64_t>(v.asReal()), v);
    case Type::Date:
        return unique(dates_, std::bit_cast<std::uint64_t>(v.asDate().secondsSince2001), v);
    case Type::Uid:
        return unique(uids_, v.asUid().index, v);
    case Type::String:
        return addString(v.asString(), &v);
    case Type::Data: {
        const Data& d = v.asData();
        return unique(data_, std::string_view(reinterpret_cast<const char*>(d.data()), d.size()), v);
    }
    case Type::Array:
    case Type::Dictionary:
        return addContainer(v, depth);
    }
    throw TypeError("property list value of unknown type");
}

// The smallest of 1, 2, 4 or 8 bytes that holds n, the widths every reader accepts.
std::size_t widthFor(std::uint64_t n) {
    // 255 takes 1 byte, 256 takes 2 and 65536 takes 4.
    if (n <= 0xFF)
        return 1;
    if (n <= 0xFFFF)
        return 2;
    if (n <= 0xFFFFFFFF)
        return 4;
    return 8;
}

// Appends objects to the output one at a time. The reference size must be set before a container
// is written.
class Encoder {
public:
    explicit Encoder(Data& out) : out_(out) {}
    void setRefSize(std::size_t size) { refSize_ = size; }

    void put(std::uint8_t byte) { out_.push_back(byte); }
    // Most significant byte first: 0x0102 in 2 bytes gives 01 02. Bits above the width are
    // dropped, so callers pick a width that fits.
    void putBigEndian(std::uint64_t v, std::size_t width) {
        for (std::size_t i = width; i-- > 0;)
            out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    void integer(std::int64_t v) {
        // Negative numbers only read back as negative from the 8-byte form.
        const std::size_t width = v < 0 ? 8 : widthFor(static_cast<std::uint64_t>(v));
        // The low nibble is the power of two of the width: 4 bytes give 0x12.
        put(static_cast<std::uint8_t>(0x10 | std::countr_zero(width)));
        putBigEndian(static_cast<std::uint64_t>(v), width);
    }

    // Above the signed range only the 16-byte form says unsigned, as Apple's writer does it.
    void largeUnsigned(std::uint64_t v) {
        put(0x14);
        putBigEndian(0, 8);
        putBigEndian(v, 8);
    }

    // Nibble 15 announces a separate integer, so 14 is the largest count stored inline. Data of 14
    // bytes starts 4E; 300 bytes start 4F 11 01 2C.
    void markerWithCount(std::uint8_t kind, std::size_t count) {
        if (count < 15) {
            put(static_cast<std::uint8_t>(kind << 4 | count));
            return;
        }
        put(static_cast<std::uint8_t>(kind << 4 | 0x0F));
        integer(static_cast<std::int64_t>(count));
    }

    void string(const std::string& s) {
        if (isAscii(s)) {
            markerWithCount(0x5, s.size());
            out_.insert(out_.end(), s.begin(), s.end());
            return;
        }
        const std::u16string units = utf8ToUtf16(s);
        // Counts UTF-16 units, not characters or bytes: a character outside the basic plane counts
        // as two.
        markerWithCount(0x6, units.size());
        for (char16_t unit : units)
            putBigEndian(unit, 2);
    }

    void object(const Object& o);

private:
    Data& out_;
    std::size_t refSize_ = 1;
};

// Writes a container as its marker and references alone; its children are objects of their own in
// the list.
void Encoder::object(const Object& o) {
    if (o.text) {
        string(*o.text);
        return;
    }
    if (!o.value) { // a root dictionary given as its entries
        markerWithCount(0xD, o.refs.size() / 2);
        for (std::uint64_t ref : o.refs)
            putBigEndian(ref, refSize_);
        return;
    }
    const Value& v = *o.value;
    switch (v.type()) {
    case Type::Null:
        put(0x00);
        break;
    case Type::Boolean:
        put(v.asBool() ? 0x09 : 0x08);
        break;
    case Type::Integer:
        if (v.isLargeUnsigned())
            largeUnsigned(v.asUnsigned());
        else
            integer(v.asInteger());
        break;
    case Type::Real:
        put(0x23);
        putBigEndian(std::bit_cast<std::uint64_t>(v.asReal()), 8);
        break;
    case Type::Date:
        put(0x33);
        putBigEndian(std::bit_cast<std::uint64_t>(v.asDate().secondsSince2001), 8);
        break;
    case Type::Uid: {
        const std::size_t width = widthFor(v.asUid().index);
        // Here the nibble is the width less one, unlike integers: index 300 gives 81 01 2C.
        put(static_cast<std::uint8_t>(0x80 | (width - 1)));
        putBigEndian(v.asUid().index, width);
        break;
    }
    case Type::Data:
        markerWithCount(0x4, v.asData().size());
        out_.insert(out_.end(), v.asData().begin(), v.asData().end());
        break;
    case Type::String:
        string(v.asString());
        break;
    case Type::Array:
    case Type::Dictionary:
        // A dictionary has two references per entry, so 6 references give the marker D3.
        markerWithCount(v.isArray() ? 0xA : 0xD, v.isArray() ? o.refs.size() : o.refs.size() / 2);
        for (std::uint64_t ref : o.refs)
            putBigEndian(ref, refSize_);
        break;
    }
}

// Writes header, objects, offset table and trailer in that order. Needs at least one object.
Data encode(Flattener& flattener) {
    const std::vector<Object>& objects = flattener.objects();

    Data out;
    out.reserve(64 + objects.size() * 16);
    Encoder encoder(out);
    for (char c : std::string_view("bplist00"))
        encoder.put(static_cast<std::uint8_t>(c));
    // The highest reference is one less than the count, so 256 objects still fit 1-byte
    // references.
    const std::size_t refSize = widthFor(objects.size() - 1);
    encoder.setRefSize(refSize);
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects.size());
    for (const Object& o : objects) {
        offsets.push_back(out.size());
        encoder.object(o);
    }

    const std::uint64_t tableOffset = out.size();
    // Offsets ascend, so the last one decides the width for the whole table.
    const std::size_t offsetSize = widthFor(offsets.back());
    for (std::uint64_t offset : offsets)
        encoder.putBigEndian(offset, offsetSize);
    // From here on the trailer: 6 + 1 + 1 + 3 * 8 = 32 bytes, the size the reader takes off the
    // end.
    for (int i = 0; i < 6; ++i)
        encoder.put(0); // unused bytes and sort version
    encoder.put(static_cast<std::uint8_t>(offsetSize));
    encoder.put(static_cast<std::uint8_t>(refSize));
    encoder.putBigEndian(objects.size(), 8);
    encoder.putBigEndian(0, 8); // the root is always object 0
    encoder.putBigEndian(tableOffset, 8);
    return out;
}

} // namespace

Data writeBinaryPropertyList(const Value& root) {
    Flattener flattener;
    flattener.add(root, 0);
    return encode(flattener);
}

// Writes a dictionary from borrowed keys and values, without a Dictionary being built first.
Data writeBinaryDictionary(std::span<const DictionaryEntryRef> entries) {
    Flattener flattener;
    flattener.addRootDictionary(entries);
    return encode(flattener);
}

} // namespace plist
