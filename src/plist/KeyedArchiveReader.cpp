/*
 * Opens a binary property list holding a keyed archive and turns its table of numbered objects
 * back into values. Construction checks the header, then gives each table entry a class chain or a
 * marker; the queries and the decoders look objects up through those results. Decoding recurses
 * from one reference to the next, with limits on depth, memory and number of values, and remembers
 * objects referred to more than once. The caches and counters change even in const methods, so one
 * reader must not be used from two threads at once. extract copies part of the table, with new
 * numbers, instead of decoding it.
 */
#include "plist/KeyedArchiveReader.h"

#include "plist/Utf.h"

#include <deque>
#include <unordered_map>

namespace plist {

namespace {

// The negative markers share classOf_ with real class numbers, which are indexes into classes_
// from 0 up. classesOf relies on this when it tests for a value below 0.
constexpr std::int32_t kNotClassed = -1;       // an inline value
constexpr std::int32_t kNoClass = -2;          // a dictionary without $class
constexpr std::int32_t kDescriptor = -3;       // a class descriptor, not an object
constexpr std::size_t kProgressStep = 4096;    // decoded values between two progress calls
constexpr std::uint64_t kSharedEntryCost = 64; // a node and bucket of the table of shared objects

std::string objectName(Uid uid) {
    return "object " + std::to_string(uid.index);
}

// Marks an object as being decoded, so that meeting it again below itself is seen as a cycle.
class ActiveMark {
public:
    ActiveMark(std::vector<bool>& marks, std::size_t index) : marks_(marks), index_(index) {
        marks_[index] = true;
    }
    // Runs on exceptions too, so a failed decode leaves no stale mark behind. Because the mark
    // ends with the object, an array that refers twice to the same object is not taken for a
    // cycle; only an object met again inside itself is.
    ~ActiveMark() { marks_[index_] = false; }
    ActiveMark(const ActiveMark&) = delete;
    ActiveMark& operator=(const ActiveMark&) = delete;

private:
    std::vector<bool>& marks_;
    std::size_t index_;
};

// Containers and UIDs fall to the default: in the object table, a dictionary is decoded by its
// class and the others are refused.
bool isInlineType(Type type) {
    switch (type) {
    case Type::String:
    case Type::Integer:
    case Type::Real:
    case Type::Boolean:
    case Type::Data:
    case Type::Date:
        return true;
    default:
        return false;
    }
}

} // namespace

// Unknown means that no name in the class chain is a standard one. decode then either fails or
// keeps the fields as a dictionary, depending on its any argument.
enum class ArchiveReader::Kind { Array, Dictionary, String, Data, Date, Unknown };

Uid asReference(const ArchiveReader& reader, const Value& value) {
    if (!value.isUid())
        reader.fail("expected an object reference, found " + std::string(typeName(value.type())));
    return value.asUid();
}

// Copies the bytes, so the caller may release its buffer once the reader is built. The copy sits
// behind a shared pointer and keeps its address when the pointer is moved.
ArchiveReader::ArchiveReader(std::span<const std::uint8_t> bytes, ArchiveLimits limits)
    : ArchiveReader(std::make_shared<const Data>(bytes.begin(), bytes.end()), {}, limits) {}

// No copy is made: the bytes must stay alive and unchanged for as long as the reader is used.
ArchiveReader ArchiveReader::view(std::span<const std::uint8_t> bytes, ArchiveLimits limits) {
    return ArchiveReader(nullptr, bytes, limits);
}

ArchiveReader ArchiveReader::fromPropertyList(Value container, ArchiveLimits limits) {
    // One reader for every container: the tree is written as the binary form it would have on disk.
    Data bytes;
    // A tree that cannot be written as a binary property list is reported as ArchiveError, the
    // same kind of error that fail throws.
    try {
        bytes = writeBinaryPropertyList(container);
    } catch (const TypeError& e) {
        throw ArchiveError(std::string("keyed archive: ") + e.what());
    }
    return ArchiveReader(std::make_shared<const Data>(std::move(bytes)), {}, limits);
}

// The other ways of construction end here; bytes counts only when owned_ is null. The initializers
// of plist_ and valueLimit_ read owned_, and members are initialized in order of declaration, so
// owned_ has to be declared before both.
ArchiveReader::ArchiveReader(std::shared_ptr<const Data> owned, std::span<const std::uint8_t> bytes,
                             ArchiveLimits limits)
    : owned_(std::move(owned)),
      plist_(owned_ ? std::span<const std::uint8_t>(*owned_) : bytes, ReadOptions{limits.budget, false}),
      limits_(limits), valueLimit_(ReadBudget::valueLimit(owned_ ? owned_->size() : bytes.size())) {
    // The order matters: checkHeader sets tableIndex_ and table_, which entry needs, and
    // loadClasses calls entry for each object.
    checkHeader();
    loadClasses();
    active_.assign(size(), false);
}

// Looks only for the two keys, not at what they hold, so a container accepted here can still make
// the constructor throw.
bool ArchiveReader::looksLikeKeyedArchive(const Value& container) {
    return container.isDictionary() && container.asDictionary().contains("$archiver") &&
           container.asDictionary().contains("$objects");
}

// Gives the same answer from the binary form by comparing keys in place, without building the
// dictionary.
bool ArchiveReader::looksLikeKeyedArchive(const BinaryPlistView& container) {
    const std::uint64_t top = container.topObject();
    if (container.typeOf(top) != Type::Dictionary)
        return false;
    const BinaryPlistView::Refs keys = container.dictionaryRefs(top);
    bool archiver = false, objects = false;
    for (std::uint64_t i = 0; i < keys.count; ++i) {
        const std::uint64_t key = container.ref(top, keys, i);
        archiver = archiver || container.keyEquals(key, "$archiver");
        objects = objects || container.keyEquals(key, "$objects");
    }
    return archiver && objects;
}

void ArchiveReader::fail(const std::string& what) const {
    throw ArchiveError("keyed archive: " + what);
}

// Finds the root reference and the object table and checks the type of each header field before
// use. If a key is repeated, the last one counts, since each match overwrites the one before.
void ArchiveReader::checkHeader() {
    const std::uint64_t top = plist_.topObject();
    if (plist_.typeOf(top) != Type::Dictionary)
        fail("not an archive (the property list is not a dictionary)");
    const BinaryPlistView::Refs keys = plist_.dictionaryRefs(top);
    std::optional<std::uint64_t> archiver, version, objects, entry;
    for (std::uint64_t i = 0; i < keys.count; ++i) {
        const std::uint64_t key = plist_.ref(top, keys, i);
        // Keys come first in the references of a dictionary, then the values in the same order.
        // With 3 pairs, the key at 1 has its value at 3 + 1 = 4.
        const std::uint64_t value = plist_.ref(top, keys, keys.count + i);
        if (plist_.keyEquals(key, "$archiver"))
            archiver = value;
        else if (plist_.keyEquals(key, "$version"))
            version = value;
        else if (plist_.keyEquals(key, "$objects"))
            objects = value;
        else if (plist_.keyEquals(key, "$top"))
            entry = value;
    }
    if (!archiver || plist_.typeOf(*archiver) != Type::String ||
        plist_.scalar(*archiver).asString() != "NSKeyedArchiver")
        fail("$archiver is missing or is not \"NSKeyedArchiver\"");
    // A missing $version is accepted, and a present one is checked for its type only; its value is
    // not used.
    if (version) {
        Type type = plist_.typeOf(*version);
        if (type != Type::Integer && type != Type::Real && type != Type::Boolean)
            fail("$version is not a number");
    }
    if (!objects || plist_.typeOf(*objects) != Type::Array)
        fail("$objects is missing or is not an array");
    if (!entry || plist_.typeOf(*entry) != Type::Dictionary)
        fail("$top is missing or is not a dictionary");
    Value topEntry = plist_.materialize(*entry);
    const Value* root = topEntry.asDictionary().find("root");
    if (!root || !root->isUid())
        fail("$top has no root reference");
    root_ = root->asUid();
    tableIndex_ = *objects;
    table_ = plist_.arrayRefs(*objects);
    // Checked once here, because countReferences later indexes references_ by the root without a
    // test of its own. In a table of 5 objects, root 4 passes and root 5 fails.
    if (root_.index >= table_.count)
        fail("root reference " + std::to_string(root_.index) + " is out of range");
}

// Turns a UID, which is a position in $objects, into the number of that object in the property
// list. The two numberings differ, so plist_ must be given the result and never uid.index itself.
// An index beyond the table throws here.
std::uint64_t ArchiveReader::entry(Uid uid) const {
    if (uid.index >= table_.count)
        fail("reference " + std::to_string(uid.index) + " is out of range (" + std::to_string(table_.count) +
             " objects)");
    return plist_.ref(tableIndex_, table_, uid.index);
}

// The value of a field of a table entry that is a dictionary, as an object of the property list; the
// last of equal keys wins, as when the entry is read whole.
std::optional<std::uint64_t> ArchiveReader::fieldEntry(Uid uid, std::string_view key) const {
    const std::uint64_t at = entry(uid);
    // The entry must be a dictionary. Callers make sure of it, either by its type or by classesOf
    // returning a chain, which only dictionaries have.
    const BinaryPlistView::Refs refs = plist_.dictionaryRefs(at);
    std::optional<std::uint64_t> found;
    for (std::uint64_t i = 0; i < refs.count; ++i) {
        if (plist_.keyEquals(plist_.ref(at, refs, i), key))
            found = plist_.ref(at, refs, refs.count + i);
    }
    return found;
}

// Fills classOf_ for the whole table. Objects that name the same descriptor share one chain: if
// objects 1 and 3 both refer to descriptor 5, object 1 adds classes_[0] and object 3 finds 0 in
// byDescriptor.
void ArchiveReader::loadClasses() {
    classOf_.assign(size(), kNotClassed);
    std::unordered_map<std::uint64_t, std::int32_t> byDescriptor;
    for (std::uint64_t i = 0; i < table_.count; ++i) {
        const Uid uid{i};
        if (plist_.typeOf(entry(uid)) != Type::Dictionary)
            continue;
        std::optional<std::uint64_t> cls = fieldEntry(uid, "$class");
        if (!cls) {
            // A dictionary without $class is not an error yet, since descriptors are themselves
            // such entries. classIndex throws only when someone asks for the class of one.
            classOf_[i] = fieldEntry(uid, "$classname") ? kDescriptor : kNoClass;
            continue;
        }
        std::optional<std::uint64_t> target = plist_.uid(*cls);
        if (!target)
            fail("expected an object reference, found " + std::string(typeName(plist_.typeOf(*cls))));
        const Uid ref{*target};
        auto known = byDescriptor.find(ref.index);
        if (known != byDescriptor.end()) {
            classOf_[i] = known->second;
            continue;
        }
        // Throws if the reference is out of range. The descriptor is built whole and stays cached,
        // so the references and pointers taken from it below remain valid.
        const Value& descriptor = object(ref);
        const Value* name =
            descriptor.isDictionary() ? descriptor.asDictionary().find("$classname") : nullptr;
        if (!name || !name->isString())
            fail("class descriptor " + std::to_string(ref.index) + " of " + objectName(uid) +
                 " has no $classname");
        // The chain begins with the object's own class, and the same name in $classes is skipped.
        // A $classname of NSMutableArray with $classes NSMutableArray, NSArray, NSObject gives
        // these three names, once each.
        std::vector<std::string> chain{name->asString()};
        const Value* chainValue = descriptor.asDictionary().find("$classes");
        if (chainValue && chainValue->isArray()) {
            for (const Value& entry : chainValue->asArray())
                if (entry.isString() && entry.asString() != chain.front())
                    chain.push_back(entry.asString());
        }
        classes_.push_back(std::move(chain));
        classOf_[i] = static_cast<std::int32_t>(classes_.size() - 1);
        byDescriptor.emplace(ref.index, classOf_[i]);
    }
}

// Builds an entry on first use and keeps it. Each value has its own allocation, so a returned
// reference stays valid while other entries are read. entry comes first, so a bad index throws
// before it can reach read_.
const Value& ArchiveReader::object(Uid uid) const {
    const std::uint64_t at = entry(uid);
    auto& slot = read_[uid.index];
    if (!slot)
        slot = std::make_unique<Value>(plist_.materialize(at));
    return *slot;
}

// Returns a class number or kNotClassed; the other two markers end in an exception.
std::int32_t ArchiveReader::classIndex(Uid uid) const {
    if (uid.index >= table_.count)
        entry(uid); // throws
    std::int32_t cls = classOf_[uid.index];
    if (cls == kNoClass)
        fail(objectName(uid) + " has no $class");
    if (cls == kDescriptor)
        fail(objectName(uid) + " is a class descriptor, not an object");
    return cls;
}

// Null means an inline value. A chain that is not null has at least one name and proves that the
// entry is a dictionary, which the field methods below depend on.
const std::vector<std::string>* ArchiveReader::classesOf(Uid uid) const {
    std::int32_t cls = classIndex(uid);
    return cls < 0 ? nullptr : &classes_[static_cast<std::size_t>(cls)];
}

std::string_view ArchiveReader::classNameOf(Uid uid) const {
    const auto* chain = classesOf(uid);
    return chain ? std::string_view(chain->front()) : std::string_view();
}

// Matches the object's own class as well as the other names that its descriptor lists in $classes.
bool ArchiveReader::isKindOf(Uid uid, std::string_view className) const {
    const auto* chain = classesOf(uid);
    if (!chain)
        return false;
    for (const auto& name : *chain)
        if (name == className)
            return true;
    return false;
}

// Builds and caches the whole object, and the pointer leads into that cache. refField and refList
// read a single field without building the rest.
const Value* ArchiveReader::field(Uid uid, std::string_view key) const {
    if (!classesOf(uid))
        return nullptr;
    return object(uid).asDictionary().find(key);
}

// A missing field gives no value, but a field of another type throws. The target's index is not
// checked here; entry does that when the reference is followed.
std::optional<Uid> ArchiveReader::refField(Uid uid, std::string_view key) const {
    if (!classesOf(uid))
        return std::nullopt;
    std::optional<std::uint64_t> at = fieldEntry(uid, key);
    if (!at)
        return std::nullopt;
    std::optional<std::uint64_t> ref = plist_.uid(*at);
    if (!ref)
        fail("expected an object reference, found " + std::string(typeName(plist_.typeOf(*at))));
    return Uid{*ref};
}

// A missing field gives an empty list, so an NSArray without NS.objects decodes to an empty array.
// The list holds positions only; refAt reads and checks each element when asked.
ArchiveReader::RefList ArchiveReader::refList(Uid uid, std::string_view key) const {
    if (!classesOf(uid))
        return {};
    std::optional<std::uint64_t> at = fieldEntry(uid, key);
    if (!at)
        return {};
    if (plist_.typeOf(*at) != Type::Array)
        fail(std::string(key) + " of " + objectName(uid) + " is not an array");
    return {*at, plist_.arrayRefs(*at)};
}

Uid ArchiveReader::refAt(const RefList& list, std::uint64_t i) const {
    const std::uint64_t element = plist_.ref(list.owner, list.refs, i);
    std::optional<std::uint64_t> ref = plist_.uid(element);
    if (!ref)
        fail("expected an object reference, found " + std::string(typeName(plist_.typeOf(element))));
    return Uid{*ref};
}

std::vector<Uid> ArchiveReader::refsField(Uid uid, std::string_view key) const {
    const RefList list = refList(uid, key);
    std::vector<Uid> refs;
    refs.reserve(static_cast<std::size_t>(list.refs.count));
    for (std::uint64_t i = 0; i < list.refs.count; ++i)
        refs.push_back(refAt(list, i));
    return refs;
}

void ArchiveReader::charge(const Value& value) const {
    charge(ReadBudget::scalarCost(value));
}

// The cost is compared with what is left before it is taken, so running out is reported as an
// ArchiveError. While a progress function is set, it is called on every 4096th charge, whatever
// the size of the charges.
void ArchiveReader::charge(std::uint64_t cost) const {
    if (cost > plist_.budget().left())
        fail("decoding expands in memory beyond " + plist_.budget().describe());
    plist_.charge(cost);
    if (progress_ && ++decoded_ % kProgressStep == 0)
        (*progress_)();
}

Value ArchiveReader::decodeStandard(Uid uid, const std::function<void()>& progress) const {
    // progress_ points at the caller's function, which may be gone after the call. Reset clears
    // the pointer on return and on an exception, so a later decode cannot call through it.
    progress_ = progress ? &progress : nullptr;
    struct Reset {
        const std::function<void()>*& hook;
        ~Reset() { hook = nullptr; }
    } reset{progress_};
    return decode(uid, 0, false);
}

// Decodes as decodeStandard does, but data comes out empty without its bytes being read. The
// checks on classes, references and nesting still apply.
Value ArchiveReader::decodeStandardShapes(Uid uid, const std::function<void()>& progress) const {
    shapesOnly_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{shapesOnly_};
    return decodeStandard(uid, progress);
}

// Objects of other classes become dictionaries of their fields instead of errors.
Value ArchiveReader::decodeAny(Uid uid) const {
    return decode(uid, 0, true);
}

// How many references lead to each object of the table (0, 1, or 2 for more), from the fields of every
// object: those met more than once are decoded once and shared.
void ArchiveReader::countReferences() const {
    references_.assign(size(), 0);
    // $top leads to the root but is not in the table, so its reference is counted by hand.
    references_[root_.index] = 1;
    auto count = [this](std::uint64_t element) {
        std::optional<std::uint64_t> target;
        try {
            target = plist_.uid(element);
        } catch (const ParseError&) { // refuses the archive only if decoding follows it
        }
        // References out of range are passed over here; entry throws if decoding gets to them.
        // Counting stops at 2, which is all decode needs to know and keeps the byte from wrapping
        // round.
        if (target && *target < size()) {
            std::uint8_t& seen = references_[static_cast<std::size_t>(*target)];
            if (seen < 2)
                ++seen;
        }
    };
    for (std::uint64_t i = 0; i < table_.count; ++i) {
        const std::uint64_t at = entry(Uid{i});
        if (plist_.typeOf(at) != Type::Dictionary)
            continue;
        const BinaryPlistView::Refs fields = plist_.dictionaryRefs(at);
        for (std::uint64_t f = 0; f < fields.count; ++f) {
            const std::uint64_t value = plist_.ref(at, fields, fields.count + f);
            if (plist_.typeOf(value) != Type::Array) {
                count(value);
                continue;
            }
            try {
                const BinaryPlistView::Refs elements = plist_.arrayRefs(value);
                for (std::uint64_t e = 0; e < elements.count; ++e)
                    count(plist_.ref(value, elements, e));
            } catch (const ParseError&) { // the same
            }
        }
    }
}

// The sum stays at the largest value instead of wrapping round, which would slip under the limit.
// Shared objects count again at each use: an array of ten references to one array of ten strings
// counts 1 + 10 × 11 = 111.
void ArchiveReader::countValues(std::uint64_t count) const {
    values_ = values_ + count < values_ ? ~std::uint64_t{0} : values_ + count;
    if (values_ > valueLimit_)
        fail("expands to more than " + std::to_string(valueLimit_) +
             " values through objects shared in one another, more than any archive of its size holds");
}

Value ArchiveReader::decode(Uid uid, std::size_t depth, bool any) const {
    countValues(1);
    // Index 0 is the archive's $null, so a reference to it decodes to an empty value, whatever the
    // entry holds.
    if (uid.index == 0)
        return Value();
    const std::uint64_t at = entry(uid);
    const Type type = plist_.typeOf(at);
    const bool inlineValue = isInlineType(type);
    if (inlineValue && shapesOnly_ && type == Type::Data)
        return Value(Data{});
    if (!inlineValue && type != Type::Dictionary)
        fail(objectName(uid) + " is a bare " + std::string(typeName(type)) + ", not an archived object");
    // Counted on the first decode, so a reader used only for queries does not pay for the scan.
    if (references_.empty())
        countReferences();
    if (references_[uid.index] < 2) // built by the view, which shares what the file shares
        return inlineValue ? plist_.materialize(at) : decodeClassed(uid, depth, any);
    // What an object decodes to depends on the kind of decoding: each kind keeps its own.
    const int mode = (any ? 1 : 0) | (shapesOnly_ ? 2 : 0);
    // The modes are 0 for standard decoding, 1 for decodeAny, and 2 for standard decoding of
    // shapes. Without separate tables, a data object emptied by decodeStandardShapes could come
    // back from a later decodeStandard.
    auto& decoded = shared_[mode];
    if (auto known = decoded.find(uid.index); known != decoded.end()) {
        // Adds what the object counted when first decoded, since a copied result holds that many
        // values again although nothing is decoded.
        countValues(known->second.values);
        return known->second.value;
    }
    const std::uint64_t valuesBefore = values_;
    Value value = inlineValue ? plist_.materialize(at) : decodeClassed(uid, depth, any);
    charge(kSharedEntryCost);
    // Stored only once complete. An object met again inside itself is therefore not found here and
    // goes on to the cycle check in decodeClassed.
    decoded.emplace(uid.index, Decoded{value, values_ - valuesBefore});
    return value;
}

// The first known name decides. A chain of MyList, NSMutableArray, NSArray gives Array, though
// MyList itself is unknown.
ArchiveReader::Kind ArchiveReader::standardKind(const std::vector<std::string>& chain) {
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

// A value that Apple's archiver writes inline in its object (NS.string, NS.bytes, NS.data, NS.time).
// Other archivers write a reference to an object holding it instead: an inline value of the table, or
// a standard object of the same kind. That object is decoded like any other, so a chain of such
// references is bounded by the nesting limit and a cycle is caught by the marks.
std::optional<Value> ArchiveReader::inlineField(Uid uid, std::string_view key, Kind kind,
                                                std::size_t depth) const {
    // No value means that the field is missing or refers to $null. Otherwise the caller must still
    // check the type, because an inline value of the wrong type is returned as it is.
    std::optional<std::uint64_t> at = fieldEntry(uid, key);
    if (!at)
        return std::nullopt;
    const Type type = plist_.typeOf(*at);
    if (type == Type::Array || type == Type::Dictionary)
        return Value(); // no kind of inline value: the caller reports it missing
    if (shapesOnly_ && type == Type::Data)
        return Value(Data{});
    if (type == Type::String || type == Type::Data)
        return plist_.materialize(*at);
    Value value = plist_.scalar(*at);
    if (!value.isUid())
        return value;
    const Uid ref = value.asUid();
    if (ref.index == 0)
        return std::nullopt;
    const std::uint64_t target = entry(ref);
    if (plist_.typeOf(target) == Type::Dictionary) {
        const auto* chain = classesOf(ref);
        // The class is checked before decoding, so NS.string cannot lead to an array, for example.
        // Kind::Date is refused even for another NSDate, because that would decode to a date where
        // NS.time needs a number.
        if (!chain || standardKind(*chain) != kind || kind == Kind::Date)
            fail(std::string(key) + " of " + objectName(uid) + " refers to " + objectName(ref) +
                 (chain ? " (" + chain->front() + ")" : std::string()) + ", which holds no such value");
    }
    return decode(ref, depth + 1, false);
}

Value ArchiveReader::decodeClassed(Uid uid, std::size_t depth, bool any) const {
    // The first object has depth 0, so a limit of 3 allows four objects inside one another. The
    // test comes before the recursion and so also bounds the use of the stack.
    if (depth > limits_.maxDepth)
        fail("objects nested deeper than " + std::to_string(limits_.maxDepth));
    const auto* chain = classesOf(uid);
    if (!chain)
        fail(objectName(uid) + " is not an archived object");
    // Must come before the mark is set: ActiveMark does not look at the old state, and its
    // destructor would clear a mark that an outer call still needs.
    if (active_[uid.index])
        fail("cycle: " + objectName(uid) + " (" + chain->front() + ") contains itself");
    ActiveMark mark(active_, uid.index);
    Value nothing;
    charge(nothing);
    switch (standardKind(*chain)) {
    case Kind::Array: {
        Array out;
        const RefList refs = refList(uid, "NS.objects");
        for (std::uint64_t i = 0; i < refs.refs.count; ++i)
            refAt(refs, i); // every reference checked before anything is built
        // Charged before reserve, so an array too large for the budget is refused before its
        // memory is allocated.
        charge(ReadBudget::arrayCost(refs.refs.count));
        out.reserve(static_cast<std::size_t>(refs.refs.count));
        for (std::uint64_t i = 0; i < refs.refs.count; ++i)
            out.push_back(decode(refAt(refs, i), depth + 1, any));
        return out;
    }
    case Kind::Dictionary: {
        const RefList keys = refList(uid, "NS.keys");
        const RefList values = refList(uid, "NS.objects");
        // Keys and values are paired by position, and the loops below use the count of keys for
        // both lists.
        if (keys.refs.count != values.refs.count)
            fail(objectName(uid) + " has " + std::to_string(keys.refs.count) + " keys but " +
                 std::to_string(values.refs.count) + " values");
        for (std::uint64_t i = 0; i < keys.refs.count; ++i) {
            refAt(keys, i); // every reference checked before anything is built
            refAt(values, i);
        }
        charge(ReadBudget::dictionaryCost(keys.refs.count));
        Dictionary out;
        for (std::uint64_t i = 0; i < keys.refs.count; ++i) {
            Value key = decode(refAt(keys, i), depth + 1, any);
            // A key that refers to $null, or to an object decoded as a dictionary, also ends here.
            if (!key.isString())
                fail("a key of " + objectName(uid) + " is not a string");
            out.set(key.asString(), decode(refAt(values, i), depth + 1, any));
        }
        return out;
    }
    case Kind::String: {
        std::optional<Value> text = inlineField(uid, "NS.string", Kind::String, depth);
        if (text && text->isString())
            return std::move(*text);
        // Tried only when NS.string gives no string. The bytes are taken as UTF-8 and checked, so
        // broken text does not get into the result.
        std::optional<Value> bytes = inlineField(uid, "NS.bytes", Kind::Data, depth);
        if (bytes && bytes->isData()) {
            std::string utf8(bytes->asData().begin(), bytes->asData().end());
            if (!isValidUtf8(utf8))
                fail(objectName(uid) + " holds invalid UTF-8");
            return utf8;
        }
        fail(objectName(uid) + " (" + chain->front() + ") has no NS.string");
    }
    case Kind::Data: {
        std::optional<Value> data = inlineField(uid, "NS.data", Kind::Data, depth);
        if (!data || !data->isData())
            fail(objectName(uid) + " (" + chain->front() + ") has no NS.data");
        return std::move(*data);
    }
    case Kind::Date: {
        std::optional<Value> time = inlineField(uid, "NS.time", Kind::Date, depth);
        if (!time || !time->isNumber())
            fail(objectName(uid) + " (NSDate) has no NS.time");
        // The range is checked before a Date is built. The number counts seconds from the start of
        // 2001, so 86400 is one day later, 2 January 2001.
        if (!Date::inCalendarRange(time->asReal()))
            fail(objectName(uid) + " (NSDate) is a date outside the calendar's range (" +
                 std::to_string(time->asReal()) + " seconds from 2001)");
        return Date{time->asReal()};
    }
    case Kind::Unknown:
        break;
    }
    if (!any)
        fail("unexpected object of class " + chain->front());
    return decodeUnknown(uid, depth);
}

Value ArchiveReader::decodeUnknown(Uid uid, std::size_t depth) const {
    Dictionary out;
    // The class name takes the place of the $class reference. Following that reference would fail,
    // because it leads to a descriptor and not to an object.
    out.set("$class", std::string(classNameOf(uid)));
    for (const auto& [key, value] : object(uid).asDictionary()) {
        if (key != "$class")
            out.set(key, decodeField(value, depth + 1));
    }
    return out;
}

// Walks the containers written directly in a field and hands references back to decode with the
// same depth. Both kinds of nesting thus count towards one limit, even when they alternate.
Value ArchiveReader::decodeField(const Value& value, std::size_t depth) const {
    if (depth > limits_.maxDepth)
        fail("values nested deeper than " + std::to_string(limits_.maxDepth));
    charge(value);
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

    // Gives numbers in the order in which objects are first met, and 0 stays 0. If 7, 4 and 7 are
    // asked for, the answers are 1, 2 and 1, and only the first two calls add to the work list.
    std::uint64_t number(Uid uid) {
        if (uid.index == 0)
            return 0;
        // Called for its check: a reference out of range throws before it gets a number.
        reader_.object(uid);
        auto [it, added] = numbers_.emplace(uid.index, numbers_.size() + 1);
        if (added)
            pending_.push_back(uid);
        return it->second;
    }

    Value copy(const Value& value, std::size_t depth) {
        if (depth > maxDepth_)
            reader_.fail("values nested deeper than " + std::to_string(maxDepth_));
        // Only the number is replaced here; the target is copied later from the work list. Objects
        // that refer to each other in a cycle therefore do not make this recursion endless.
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

// Copies an object and all it leads to, class descriptors included, into a table of its own with
// the object at 1. If object 7 refers to 4 and then 9, the result is $null, then copies of 7, 4
// and 9, numbered 0 to 3. For index 0 it is $null alone.
ArchivedObject ArchiveReader::extract(Uid uid) const {
    ArchivedObject piece;
    piece.objects.push_back("$null");
    if (uid.index == 0)
        return piece;
    Renumberer renumber(*this, limits_.maxDepth);
    renumber.number(uid);
    while (!renumber.pending().empty()) {
        // Taken from the front, in the order the numbers were given. That is what puts each copy
        // at the position its number names; taking from the back would break the references.
        Uid next = renumber.pending().front();
        renumber.pending().pop_front();
        const Value& entry = object(next);
        charge(entry);
        piece.objects.push_back(renumber.copy(entry, 0));
    }
    return piece;
}

} // namespace plist
