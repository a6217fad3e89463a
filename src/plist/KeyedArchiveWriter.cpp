/*
 * Flattens values into the object table of a keyed archive, where containers hold UIDs, which are
 * indexes into objects_, in place of nested values. The scalars_, classes_ and shared_ maps
 * remember which index an equal scalar, class chain or storage address already has, so their
 * numbers mean something only for the current table. Callers encode values or import pieces first,
 * then hand the UID of the root to finishValue or finish, which takes the table and starts a new
 * one.
 */
#include "plist/KeyedArchiveWriter.h"

#include <cstring>
#include <optional>

namespace plist {

namespace {

// Identity of an inline scalar for sharing: its kind and its exact bits, so true and 1 stay apart.
std::string scalarKey(const Value& value) {
    std::string key(1, static_cast<char>(value.type()));
    switch (value.type()) {
    case Type::String:
        key += value.asString();
        break;
    case Type::Boolean:
        key += value.asBool() ? '1' : '0';
        break;
    case Type::Integer: {
        // A large unsigned integer reads as the largest signed one: keep the two apart.
        if (value.isLargeUnsigned())
            key += 'u';
        // Reading a large unsigned integer with asInteger would saturate, so its own 64 bits are
        // taken. 2^63 then has the same eight bytes as the smallest signed integer, and only the
        // 'u' before them keeps the keys different.
        std::int64_t i =
            value.isLargeUnsigned() ? static_cast<std::int64_t>(value.asUnsigned()) : value.asInteger();
        key.append(reinterpret_cast<const char*>(&i), sizeof i);
        break;
    }
    case Type::Real: {
        // Comparing bits rather than values gives 0.0 and -0.0 separate entries, so the sign
        // survives.
        double d = value.asReal();
        key.append(reinterpret_cast<const char*>(&d), sizeof d);
        break;
    }
    default:
        break;
    }
    return key;
}

// The zero byte after each name marks where it ends: without it {"AB", "C"} and {"A", "BC"} would
// give one key. importClass builds its key the same way, and the two must stay alike.
std::string chainKey(std::initializer_list<std::string_view> chain) {
    std::string key;
    for (auto name : chain) {
        key += name;
        key += '\0';
    }
    return key;
}

} // namespace

ArchiveWriter::ArchiveWriter() : ArchiveWriter(Options{}) {}

ArchiveWriter::ArchiveWriter(Options options) : options_(options) {
    // Entry 0 stands for null. It is not entered in scalars_, so an ordinary text "$null" gets an
    // entry of its own instead of reading as null.
    objects_.push_back("$null");
}

Uid ArchiveWriter::add(Value object) {
    objects_.push_back(std::move(object));
    return Uid{objects_.size() - 1};
}

Uid ArchiveWriter::reserve() {
    // The null placeholder only holds the number while contents are appended behind it; the caller
    // must replace it.
    return add(Value());
}

void ArchiveWriter::set(Uid uid, Dictionary fields) {
    objects_.at(uid.index) = std::move(fields);
}

Uid ArchiveWriter::classUid(std::initializer_list<std::string_view> chain) {
    std::string key = chainKey(chain);
    if (auto it = classes_.find(key); it != classes_.end())
        return Uid{it->second};
    Array names;
    for (auto name : chain)
        names.push_back(std::string(name));
    // The first name is read as the class's own, so the chain must not be empty.
    Uid uid = add(Dictionary{{"$classes", std::move(names)}, {"$classname", std::string(*chain.begin())}});
    classes_.emplace(std::move(key), uid.index);
    return uid;
}

void ArchiveWriter::setObject(Uid uid, Dictionary fields, std::initializer_list<std::string_view> chain) {
    // The descriptor is looked up only now, after the contents. In a new writer the array ["a"]
    // becomes entry 1, "a" entry 2 and the class descriptor entry 3.
    fields.set("$class", classUid(chain));
    set(uid, std::move(fields));
}

Uid ArchiveWriter::encode(const Value& value) {
    // A text or data many values share is one object of the archive, met by its storage rather than
    // compared again. Containers are written at every place: the Mac's unarchiver would hand out one
    // mutable container for all of them. Data is always met by its storage, never by how many hold it
    // just now, so that what was read is written again as it was.
    if (value.isData() || (value.isString() && value.sharesStorage())) {
        auto known = shared_.find(value.storage());
        if (known != shared_.end())
            return Uid{known->second.second};
        // A text still goes through scalars_, so equal texts in different storage end up as one
        // entry. Data is matched by storage alone: equal bytes held twice become two entries.
        const Uid uid = value.isString() ? inlineScalar(value) : add(value);
        shared_.emplace(value.storage(), std::pair{value, uid.index});
        return uid;
    }
    switch (value.type()) {
    case Type::Null:
        return Uid{0};
    case Type::String:
    case Type::Boolean:
    case Type::Integer:
    case Type::Real:
        return inlineScalar(value);
    case Type::Data:
        return add(value);
    case Type::Date:
        return encodeDate(value.asDate());
    case Type::Array:
        return encodeArray(value.asArray());
    case Type::Dictionary:
        return encodeDictionary(value.asDictionary());
    case Type::Uid:
        break;
    }
    // A UID has meaning only within its own table; objects that hold UIDs come in through import,
    // which renumbers them.
    throw TypeError("a UID cannot be archived as a value");
}

Uid ArchiveWriter::inlineScalar(const Value& value) {
    // One emplace both looks the scalar up and claims the next index, so the push must follow at
    // once, before anything else is appended.
    auto [it, added] = scalars_.emplace(scalarKey(value), objects_.size());
    if (added)
        objects_.push_back(value);
    return Uid{it->second};
}

// The array is held by number, not by reference, because encoding its elements appends to
// objects_.
Uid ArchiveWriter::encodeArray(const Array& array) {
    Uid self = reserve();
    Array refs;
    refs.reserve(array.size());
    for (const Value& element : array)
        refs.emplace_back(encode(element));
    if (options_.mutableContainers)
        setObject(self, {{"NS.objects", std::move(refs)}}, {"NSMutableArray", "NSArray", "NSObject"});
    else
        setObject(self, {{"NS.objects", std::move(refs)}}, {"NSArray", "NSObject"});
    return self;
}

Uid ArchiveWriter::encodeDictionary(const Dictionary& dictionary) {
    Uid self = reserve();
    Array keys;
    Array values;
    keys.reserve(dictionary.size());
    values.reserve(dictionary.size());
    // All keys are numbered before the first value, and position i of both lists belongs together.
    // In a new writer {"a": 1, "b": "a"} is entry 1, its keys are 2 and 3, the number is 4, and
    // the second value reuses entry 2.
    for (const auto& entry : dictionary)
        keys.emplace_back(inlineScalar(entry.first));
    for (const auto& entry : dictionary)
        values.emplace_back(encode(entry.second));
    Dictionary fields{{"NS.keys", std::move(keys)}, {"NS.objects", std::move(values)}};
    if (options_.mutableContainers)
        setObject(self, std::move(fields), {"NSMutableDictionary", "NSDictionary", "NSObject"});
    else
        setObject(self, std::move(fields), {"NSDictionary", "NSObject"});
    return self;
}

Uid ArchiveWriter::encodeDate(Date date) {
    Uid self = reserve();
    setObject(self, {{"NS.time", date.secondsSince2001}}, {"NSDate", "NSObject"});
    return self;
}

// A plain descriptor ($classname and a $classes list of names, nothing else) joins ours when it names
// the same chain, so that no class is written twice. Anything odder is copied like any object.
std::optional<Uid> ArchiveWriter::importClass(const Value& descriptor) {
    const Dictionary& fields = descriptor.asDictionary();
    const Value* name = fields.find("$classname");
    const Value* chain = fields.find("$classes");
    // A descriptor with further fields would lose them if it were merged, so it is left to be
    // copied.
    if (!name || !name->isString() || !chain || !chain->isArray() || fields.size() != 2)
        return std::nullopt;
    std::string key;
    for (const Value& entry : chain->asArray()) {
        if (!entry.isString())
            return std::nullopt;
        key += entry.asString();
        key += '\0';
    }
    // The key covers only the chain, so the class name must follow from it; otherwise two
    // different descriptors could be merged.
    if (chain->asArray().empty() || chain->asArray().front() != *name)
        return std::nullopt;
    auto [it, added] = classes_.emplace(key, objects_.size());
    if (added)
        objects_.push_back(descriptor);
    return Uid{it->second};
}

// Rewrites the UIDs inside one table entry. References are replaced but not followed, so a cycle
// between objects cannot make this recurse; depth counts only containers nested within the entry.
// An index beyond the piece makes numbers.at throw.
Value ArchiveWriter::remap(const Value& value, const std::vector<std::uint64_t>& numbers,
                           std::size_t depth) const {
    if (depth > ArchiveLimits{}.maxDepth)
        throw TypeError("archived piece nested too deeply");
    if (value.isUid())
        return Uid{numbers.at(value.asUid().index)};
    if (value.isArray()) {
        Array out;
        out.reserve(value.asArray().size());
        for (const Value& entry : value.asArray())
            out.push_back(remap(entry, numbers, depth + 1));
        return out;
    }
    if (value.isDictionary()) {
        Dictionary out;
        for (const auto& [key, entry] : value.asDictionary())
            out.set(key, remap(entry, numbers, depth + 1));
        return out;
    }
    return value;
}

Uid ArchiveWriter::import(const ArchivedObject& piece) {
    const Array& table = piece.objects;
    if (table.size() < 2)
        return Uid{0};
    // Maps each index of the piece to its index here. Slot 0 stays 0, so references to null remain
    // null.
    std::vector<std::uint64_t> numbers(table.size(), 0);
    std::vector<std::size_t> copied;
    // Every entry gets its number before any is copied, since references may point forward or in a
    // circle. With 10 entries here and the piece's class at index 2 already known as entry 4, the
    // numbers are 0, 10, 4, and a "$class" of 2 is rewritten to 4.
    for (std::size_t i = 1; i < table.size(); ++i) {
        const Value& entry = table[i];
        std::optional<Uid> shared;
        if (entry.isDictionary() && !entry.asDictionary().contains("$class"))
            shared = importClass(entry);
        if (shared) {
            numbers[i] = shared->index;
        } else {
            numbers[i] = reserve().index;
            copied.push_back(i);
        }
    }
    for (std::size_t i : copied)
        objects_[numbers[i]] = remap(table[i], numbers, 0);
    return Uid{numbers[1]};
}

Value ArchiveWriter::finishValue(Uid root) {
    Dictionary archive{
        {"$version", 100000}, {"$archiver", "NSKeyedArchiver"}, {"$top", Dictionary{{"root", root}}}};
    archive.set("$objects", std::move(objects_));
    // The maps hold indexes into the table just given away, so they must be emptied with it, or
    // the next archive would refer to wrong entries.
    objects_ = Array{"$null"};
    scalars_.clear();
    classes_.clear();
    shared_.clear();
    return archive;
}

Data ArchiveWriter::finish(Uid root) {
    return writeBinaryPropertyList(finishValue(root));
}

} // namespace plist
