/*
 * Turns a keyed archive's flat object table back into value trees or self-contained pieces.
 * Construction checks the header, then resolves the class of each table entry, then sizes the
 * cycle marks; lookups and decoding rely on all three. Decoding recurses through references by way
 * of decode and decodeClassed, and takes the route through decodeUnknown and decodeField for other
 * classes when the caller allows them. Extraction instead walks the graph breadth-first and copies
 * entries raw under new numbers. Both add to one running budget, which is not reset between calls
 * on the same reader.
 */
#include "plist/KeyedArchiveReader.h"

#include "plist/Utf.h"

#include <deque>
#include <unordered_map>

namespace plist {

namespace {

// Negative values share classOf_ with indexes into classes_, so one signed number per entry tells
// the cases apart. classesOf gives nullptr for the first and throws for the other two.
constexpr std::int64_t kNotClassed = -1; // an inline value
constexpr std::int64_t kNoClass = -2;    // a dictionary without $class
constexpr std::int64_t kDescriptor = -3; // a class descriptor, not an object

enum class Kind { Array, Dictionary, String, Data, Date, Unknown };

// The first recognised name decides, so the order of the chain matters: {"MyList",
// "NSMutableArray", "NSArray"} gives Array through its second name. Mutable and immutable variants
// decode alike.
Kind standardKind(const std::vector<std::string>& chain) {
    // Apple's unarchiver falls back along $classes to the first class it knows; so do we.
    for (const auto& name : chain) {
        if (name == "NSArray" || name == "NSMutableArray")
            return Kind::Array;
        if (name == "NSDictionary" || name == "NSMutableDictionary")
            return Kind::Dictionary;
        if (name == "NSString" || name == "NSMutableString")
            return Kind::String;
        if (name == "NSData" || name == "NSMutableData")
            return Kind::Data;
        if (name == "NSDate")
            return Kind::Date;
    }
    return Kind::Unknown;
}

std::string objectName(Uid uid) {
    return "object " + std::to_string(uid.index);
}

// Marks an object as being decoded, so that meeting it again below itself is seen as a cycle.
class ActiveMark {
public:
    ActiveMark(std::vector<bool>& marks, std::size_t index) : marks_(marks), index_(index) {
        marks_[index] = true;
    }
    // Also runs when decoding throws, so a failed decode leaves no stale mark behind for the next
    // one.
    ~ActiveMark() { marks_[index_] = false; }
    // A copy would clear the mark while the original is still in scope.
    ActiveMark(const ActiveMark&) = delete;
    ActiveMark& operator=(const ActiveMark&) = delete;

private:
    std::vector<bool>& marks_;
    std::size_t index_;
};

} // namespace

// Tests the type before asUid, so that a field of the wrong type is reported as an ArchiveError
// naming the type found.
Uid asReference(const ArchiveReader& reader, const Value& value) {
    if (!value.isUid())
        reader.fail("expected an object reference, found " + std::string(typeName(value.type())));
    return value.asUid();
}

// Bytes and an already parsed container both end in the tagged constructor, so they pass the same
// checks.
ArchiveReader::ArchiveReader(std::span<const std::uint8_t> bytes, ArchiveLimits limits)
    : ArchiveReader(ContainerTag{}, readBinaryPropertyList(bytes), limits) {}

ArchiveReader ArchiveReader::fromPropertyList(Value container, ArchiveLimits limits) {
    return ArchiveReader(ContainerTag{}, std::move(container), limits);
}

ArchiveReader::ArchiveReader(ContainerTag, Value container, ArchiveLimits limits)
    : container_(std::move(container)), limits_(limits) {
    // The order matters: loadClasses and size() read the table through objects_, which checkHeader
    // sets.
    checkHeader();
    loadClasses();
    active_.assign(size(), false);
}

// Looks only at which keys are present. A container that passes can still be refused by
// checkHeader, for example when $top is missing.
bool ArchiveReader::looksLikeKeyedArchive(const Value& container) {
    return container.isDictionary() && container.asDictionary().contains("$archiver") &&
           container.asDictionary().contains("$objects");
}

void ArchiveReader::fail(const std::string& what) const {
    throw ArchiveError("keyed archive: " + what);
}

void ArchiveReader::checkHeader() {
    if (!container_.isDictionary())
        fail("not an archive (the property list is not a dictionary)");
    const Dictionary& top = container_.asDictionary();
    const Value* archiver = top.find("$archiver");
    if (!archiver || !archiver->isString() || archiver->asString() != "NSKeyedArchiver")
        fail("$archiver is missing or is not \"NSKeyedArchiver\"");
    // An absent $version is accepted and so is any number; only a value of another type is
    // refused.
    const Value* version = top.find("$version");
    if (version && !version->isNumber())
        fail("$version is not a number");
    const Value* objects = top.find("$objects");
    if (!objects || !objects->isArray())
        fail("$objects is missing or is not an array");
    const Value* entry = top.find("$top");
    if (!entry || !entry->isDictionary())
        fail("$top is missing or is not a dictionary");
    const Value* root = entry->asDictionary().find("root");
    if (!root || !root->isUid())
        fail("$top has no root reference");
    root_ = root->asUid();
    // Points into container_, so container_ must not be changed or replaced from here on.
    objects_ = &objects->asArray();
    if (root_.index >= objects_->size())
        fail("root reference " + std::to_string(root_.index) + " is out of range");
}

// Resolves each $class ahead of use, so a bad class reference rejects the whole archive even when
// nothing reaches that entry. Entries with the same descriptor share one chain: if entries 2 and 7
// both refer to descriptor 5, both get the same index into classes_.
void ArchiveReader::loadClasses() {
    const Array& table = objects();
    classOf_.assign(table.size(), kNotClassed);
    std::unordered_map<std::uint64_t, std::int64_t> byDescriptor;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Anything but a dictionary, the "$null" string included, keeps kNotClassed.
        if (!table[i].isDictionary())
            continue;
        const Dictionary& fields = table[i].asDictionary();
        const Value* cls = fields.find("$class");
        if (!cls) {
            // A dictionary without $class is no error yet; classesOf complains only if something
            // uses it as an object.
            classOf_[i] = fields.contains("$classname") ? kDescriptor : kNoClass;
            continue;
        }
        Uid ref = asReference(*this, *cls);
        auto known = byDescriptor.find(ref.index);
        if (known != byDescriptor.end()) {
            classOf_[i] = known->second;
            continue;
        }
        const Value& descriptor = object(ref);
        const Value* name =
            descriptor.isDictionary() ? descriptor.asDictionary().find("$classname") : nullptr;
        if (!name || !name->isString())
            fail("class descriptor " + std::to_string(ref.index) + " of " + objectName(Uid{i}) +
                 " has no $classname");
        // $classname leads the chain and is dropped where $classes repeats it, so "NSArray" with
        // {"NSArray", "NSObject"} stays two names long. Without a $classes array the chain is the
        // one name, and entries that are not strings are passed over.
        std::vector<std::string> chain{name->asString()};
        const Value* chainValue = descriptor.asDictionary().find("$classes");
        if (chainValue && chainValue->isArray()) {
            for (const Value& entry : chainValue->asArray())
                if (entry.isString() && entry.asString() != chain.front())
                    chain.push_back(entry.asString());
        }
        classes_.push_back(std::move(chain));
        classOf_[i] = static_cast<std::int64_t>(classes_.size() - 1);
        byDescriptor.emplace(ref.index, classOf_[i]);
    }
}

const Value& ArchiveReader::object(Uid uid) const {
    const Array& table = objects();
    if (uid.index >= table.size())
        fail("reference " + std::to_string(uid.index) + " is out of range (" + std::to_string(table.size()) +
             " objects)");
    return table[uid.index];
}

const std::vector<std::string>* ArchiveReader::classesOf(Uid uid) const {
    // Called for its range check alone, which guards the unchecked classOf_ index below.
    object(uid);
    std::int64_t cls = classOf_[uid.index];
    if (cls == kNoClass)
        fail(objectName(uid) + " has no $class");
    if (cls == kDescriptor)
        fail(objectName(uid) + " is a class descriptor, not an object");
    return cls < 0 ? nullptr : &classes_[static_cast<std::size_t>(cls)];
}

// The view points into classes_, so it must not outlive the reader. An inline value gives an empty
// view.
std::string_view ArchiveReader::classNameOf(Uid uid) const {
    const auto* chain = classesOf(uid);
    return chain ? std::string_view(chain->front()) : std::string_view();
}

bool ArchiveReader::isKindOf(Uid uid, std::string_view className) const {
    const auto* chain = classesOf(uid);
    if (!chain)
        return false;
    for (const auto& name : *chain)
        if (name == className)
            return true;
    return false;
}

// classesOf comes first because a non-null chain proves that the entry is a dictionary, which
// asDictionary below relies on. It also throws for a descriptor or a dictionary without $class, so
// those do not read as a missing field.
const Value* ArchiveReader::field(Uid uid, std::string_view key) const {
    if (!classesOf(uid))
        return nullptr;
    return object(uid).asDictionary().find(key);
}

// A field that refers to object 0 comes back as Uid 0, so a stored null stays distinct from an
// absent field.
std::optional<Uid> ArchiveReader::refField(Uid uid, std::string_view key) const {
    const Value* value = field(uid, key);
    if (!value)
        return std::nullopt;
    return asReference(*this, *value);
}

std::vector<Uid> ArchiveReader::refsField(Uid uid, std::string_view key) const {
    std::vector<Uid> refs;
    const Value* value = field(uid, key);
    if (!value)
        return refs;
    if (!value->isArray())
        fail(std::string(key) + " of " + objectName(uid) + " is not an array");
    refs.reserve(value->asArray().size());
    // Entries are checked to be references here, but their range is checked only when one is
    // followed.
    for (const Value& entry : value->asArray())
        refs.push_back(asReference(*this, entry));
    return refs;
}

// Only whole blocks of 64 bytes add to the cost: 63 bytes of text cost 1 unit, 130 bytes cost 1 +
// 2 = 3.
void ArchiveReader::charge(const Value& value) const {
    std::size_t bytes = 0;
    if (value.isString())
        bytes = value.asString().size();
    else if (value.isData())
        bytes = value.asData().size();
    units_ += 1 + bytes / 64;
    if (units_ > limits_.maxUnits)
        fail("decoding expands beyond " + std::to_string(limits_.maxUnits) + " values");
}

Value ArchiveReader::decodeStandard(Uid uid) const {
    return decode(uid, 0, false);
}

Value ArchiveReader::decodeAny(Uid uid) const {
    return decode(uid, 0, true);
}

Value ArchiveReader::decode(Uid uid, std::size_t depth, bool any) const {
    // Null is recognised by its number; the entry stored at 0 is not looked at.
    if (uid.index == 0)
        return Value();
    const Value& entry = object(uid);
    switch (entry.type()) {
    case Type::String:
    case Type::Integer:
    case Type::Real:
    case Type::Boolean:
    case Type::Data:
    case Type::Date:
        // Charged at each reference that reaches the entry, not once per entry, because the
        // resulting tree repeats it.
        charge(entry);
        return entry;
    case Type::Dictionary:
        return decodeClassed(uid, depth, any);
    default:
        fail(objectName(uid) + " is a bare " + std::string(typeName(entry.type())) +
             ", not an archived object");
    }
}

Value ArchiveReader::decodeClassed(Uid uid, std::size_t depth, bool any) const {
    // The outermost object has depth 0, so with maxDepth 200 a chain of 201 nested containers
    // decodes and one more level fails.
    if (depth > limits_.maxDepth)
        fail("objects nested deeper than " + std::to_string(limits_.maxDepth));
    const auto* chain = classesOf(uid);
    if (!chain)
        fail(objectName(uid) + " is not an archived object");
    // Marks cover only the path from the outermost object down to here. An object referenced twice
    // side by side is therefore decoded twice, and only one that lies below itself counts as a
    // cycle.
    if (active_[uid.index])
        fail("cycle: " + objectName(uid) + " (" + chain->front() + ") contains itself");
    ActiveMark mark(active_, uid.index);
    Value nothing;
    // The object itself costs one unit, so empty containers count too; children are charged in
    // their own calls.
    charge(nothing);
    switch (standardKind(*chain)) {
    case Kind::Array: {
        Array out;
        auto refs = refsField(uid, "NS.objects");
        out.reserve(refs.size());
        for (Uid ref : refs)
            out.push_back(decode(ref, depth + 1, any));
        return out;
    }
    case Kind::Dictionary: {
        auto keys = refsField(uid, "NS.keys");
        auto values = refsField(uid, "NS.objects");
        // Keys and values pair up by position, so the lengths must agree before values is indexed
        // with a key's position.
        if (keys.size() != values.size())
            fail(objectName(uid) + " has " + std::to_string(keys.size()) + " keys but " +
                 std::to_string(values.size()) + " values");
        Dictionary out;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Decoding the key, rather than reading it raw, lets an archived NSString object serve
            // as a key as well as an inline string.
            Value key = decode(keys[i], depth + 1, any);
            if (!key.isString())
                fail("a key of " + objectName(uid) + " is not a string");
            out.set(key.asString(), decode(values[i], depth + 1, any));
        }
        return out;
    }
    case Kind::String: {
        const Value* text = field(uid, "NS.string");
        const Value* bytes = field(uid, "NS.bytes");
        // NS.string wins when both fields are usable. NS.bytes is raw data, so it is validated
        // before it becomes text.
        if (text && text->isString())
            return *text;
        if (bytes && bytes->isData()) {
            std::string utf8(bytes->asData().begin(), bytes->asData().end());
            if (!isValidUtf8(utf8))
                fail(objectName(uid) + " holds invalid UTF-8");
            return utf8;
        }
        fail(objectName(uid) + " (" + chain->front() + ") has no NS.string");
    }
    case Kind::Data: {
        const Value* data = field(uid, "NS.data");
        if (!data || !data->isData())
            fail(objectName(uid) + " (" + chain->front() + ") has no NS.data");
        // Comes on top of the unit charged above: 640 bytes cost 1 + (1 + 10) = 12 units in all.
        charge(*data);
        return *data;
    }
    case Kind::Date: {
        const Value* time = field(uid, "NS.time");
        if (!time || !time->isNumber())
            fail(objectName(uid) + " (NSDate) has no NS.time");
        return Date{time->asReal()};
    }
    case Kind::Unknown:
        break;
    }
    // The recognised kinds have returned or thrown by now, so only an unknown class gets here.
    if (!any)
        fail("unexpected object of class " + chain->front());
    // The mark is still held during this call, so a cycle through the fields of an unknown class
    // is caught as well.
    return decodeUnknown(uid, depth);
}

Value ArchiveReader::decodeUnknown(Uid uid, std::size_t depth) const {
    Dictionary out;
    // The name takes the place of the raw $class reference, which the loop skips. Following that
    // reference would fail, since classesOf rejects a plain descriptor.
    out.set("$class", std::string(classNameOf(uid)));
    for (const auto& [key, value] : object(uid).asDictionary()) {
        if (key != "$class")
            out.set(key, decodeField(value, depth + 1));
    }
    return out;
}

Value ArchiveReader::decodeField(const Value& value, std::size_t depth) const {
    // References and raw containers inside fields share one depth count, so alternating between
    // them still reaches the limit.
    if (depth > limits_.maxDepth)
        fail("values nested deeper than " + std::to_string(limits_.maxDepth));
    charge(value);
    // Depth is passed on unchanged, since a reference and its target form one level. The reference
    // has cost a unit above, before decode charges the target.
    if (value.isUid())
        return decode(value.asUid(), depth, true);
    if (value.isArray()) {
        Array out;
        out.reserve(value.asArray().size());
        for (const Value& entry : value.asArray())
            out.push_back(decodeField(entry, depth + 1));
        return out;
    }
    if (value.isDictionary()) {
        Dictionary out;
        for (const auto& [key, entry] : value.asDictionary())
            out.set(key, decodeField(entry, depth + 1));
        return out;
    }
    return value;
}

namespace {

// Copies a value, renumbering the references inside it; new targets join the work list.
class Renumberer {
public:
    Renumberer(const ArchiveReader& reader, std::size_t maxDepth) : reader_(reader), maxDepth_(maxDepth) {}

    // Hands out numbers in the order of first meeting: old indexes 40, 7, 40 become 1, 2, 1. Only
    // a new target joins the queue, which is what ends the walk on a cyclic graph.
    std::uint64_t number(Uid uid) {
        // Null keeps its number and is not queued, since extract has already placed "$null" at 0.
        if (uid.index == 0)
            return 0;
        // Throws for a reference out of range before it can take a number.
        reader_.object(uid);
        auto [it, added] = numbers_.emplace(uid.index, numbers_.size() + 1);
        if (added)
            pending_.push_back(uid);
        return it->second;
    }

    // Renames references without following them, so the recursion goes only as deep as the nesting
    // inside one entry and cycles between objects do not matter here.
    Value copy(const Value& value, std::size_t depth) {
        if (depth > maxDepth_)
            reader_.fail("values nested deeper than " + std::to_string(maxDepth_));
        if (value.isUid())
            return Uid{number(value.asUid())};
        if (value.isArray()) {
            Array out;
            out.reserve(value.asArray().size());
            for (const Value& entry : value.asArray())
                out.push_back(copy(entry, depth + 1));
            return out;
        }
        if (value.isDictionary()) {
            Dictionary out;
            for (const auto& [key, entry] : value.asDictionary())
                out.set(key, copy(entry, depth + 1));
            return out;
        }
        return value;
    }

    std::deque<Uid>& pending() { return pending_; }

private:
    const ArchiveReader& reader_;
    std::size_t maxDepth_;
    std::unordered_map<std::uint64_t, std::uint64_t> numbers_;
    std::deque<Uid> pending_;
};

} // namespace

// $class is copied like any other reference, which is how the class descriptors come along. A null
// uid yields a piece holding just "$null", which ArchiveWriter::import turns back into null.
ArchivedObject ArchiveReader::extract(Uid uid) const {
    ArchivedObject piece;
    piece.objects.push_back("$null");
    if (uid.index == 0)
        return piece;
    Renumberer renumber(*this, limits_.maxDepth);
    renumber.number(uid);
    // The queue must stay first-in, first-out: numbers are given in the order of queuing, so the
    // object numbered n lands at piece.objects[n]. If the start object refers to old 12 and then
    // 9, they become 2 and 3 and are copied in that order.
    while (!renumber.pending().empty()) {
        Uid next = renumber.pending().front();
        renumber.pending().pop_front();
        const Value& entry = object(next);
        // Each entry is visited once, so sharing does not multiply the cost as it does in
        // decoding.
        charge(entry);
        piece.objects.push_back(renumber.copy(entry, 0));
    }
    return piece;
}

} // namespace plist
