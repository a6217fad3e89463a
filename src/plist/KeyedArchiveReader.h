#pragma once

#include "plist/BinaryPlist.h"
#include "plist/KeyedArchive.h"
#include "plist/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plist {

// A self-contained piece of an archive: the objects reachable from one object, renumbered (0 is
// "$null", 1 the object itself) with their class descriptors, so that it can be written into another
// archive unchanged. Keeps what we do not model exactly as it was, cycles included.
struct ArchivedObject {
    Array objects;

    friend bool operator==(const ArchivedObject&, const ArchivedObject&) = default;
};

// Bounds on what reading one archive may build. An object referenced from many places is decoded once
// and shared, so it costs its size once; what is built (objects read from the table and decoded values
// alike) is charged to one memory budget for the whole read.
struct ArchiveLimits {
    std::size_t maxDepth = 200;
    // Bytes of memory; 0 for ReadBudget::forInput of the archive's bytes. A reader of an archive that
    // came in another form (XML) passes the budget of the file it read.
    std::uint64_t budget = 0;
};

// A checked view of a keyed archive's object table, read from the binary property list where it lies:
// objects are read when they are visited, so decoding a large archive builds only its result. Every
// reference is range-checked when followed; nothing here trusts the input. Not thread-safe (decoding
// keeps its budget, cycle marks and the objects it has read here).
class ArchiveReader {
public:
    // Keeps its own copy of the bytes.
    explicit ArchiveReader(std::span<const std::uint8_t> bytes, ArchiveLimits limits = {});
    // Reads the bytes in place: they must outlive the reader.
    static ArchiveReader view(std::span<const std::uint8_t> bytes, ArchiveLimits limits = {});
    // An archive already read from its property-list container (an XML one, say).
    static ArchiveReader fromPropertyList(Value container, ArchiveLimits limits = {});

    // Nothing here points into the reader itself: the bytes are the caller's or held on the heap, and
    // every place in them (the object table, its entries) is kept as an offset or an index. So a moved
    // reader reads on, and what object() and field() handed out before the move stays valid. A copy
    // would share the objects read so far with the original.
    ArchiveReader(ArchiveReader&&) = default;
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // True when the property list has the shape of a keyed archive ($archiver and $objects).
    static bool looksLikeKeyedArchive(const Value& container);
    // The same for a binary property list, from its top object alone (nothing is built).
    static bool looksLikeKeyedArchive(const BinaryPlistView& container);

    Uid root() const { return root_; }
    std::size_t size() const { return static_cast<std::size_t>(table_.count); }

    // The raw table entry; throws ArchiveError when out of range.
    const Value& object(Uid uid) const;
    // The class chain of an object (class name first), or nullptr for an inline value or $null.
    const std::vector<std::string>* classesOf(Uid uid) const;
    std::string_view classNameOf(Uid uid) const;
    bool isKindOf(Uid uid, std::string_view className) const;
    // A field of an object; nullptr when absent or when the object is an inline value.
    const Value* field(Uid uid, std::string_view key) const;
    // A field that must be a reference: nothing when absent, ArchiveError when not a UID.
    std::optional<Uid> refField(Uid uid, std::string_view key) const;
    // The references of an NS.objects / NS.keys style field (absent reads as empty).
    std::vector<Uid> refsField(Uid uid, std::string_view key) const;

    // Standard objects only; throws ArchiveError naming any other class. progress, when given, runs
    // after every few thousand values decoded: a caller that reads from a mapped file can let go there
    // of the pages read so far.
    Value decodeStandard(Uid uid, const std::function<void()>& progress = {}) const;
    // The same with every data value read as empty: for a check of what each element is, which has no
    // use for the bytes (a reminder file's rich texts are most of its size).
    Value decodeStandardShapes(Uid uid, const std::function<void()>& progress = {}) const;
    // Everything: objects of classes we do not model become {"$class": name, field: value, ...}.
    Value decodeAny(Uid uid) const;
    // The subgraph reachable from uid, for writing back unchanged.
    ArchivedObject extract(Uid uid) const;

    [[noreturn]] void fail(const std::string& what) const;

private:
    enum class Kind;
    static Kind standardKind(const std::vector<std::string>& chain);
    ArchiveReader(std::shared_ptr<const Data> owned, std::span<const std::uint8_t> bytes,
                  ArchiveLimits limits);
    void checkHeader();
    void loadClasses();
    std::uint64_t entry(Uid uid) const;
    std::int32_t classIndex(Uid uid) const;
    std::optional<std::uint64_t> fieldEntry(Uid uid, std::string_view key) const;
    // The references of an NS.objects / NS.keys style field, read where they lie (empty when absent).
    struct RefList {
        std::uint64_t owner = 0;
        BinaryPlistView::Refs refs;
    };
    RefList refList(Uid uid, std::string_view key) const;
    Uid refAt(const RefList& list, std::uint64_t i) const;
    Value decode(Uid uid, std::size_t depth, bool any) const;
    Value decodeClassed(Uid uid, std::size_t depth, bool any) const;
    std::optional<Value> inlineField(Uid uid, std::string_view key, Kind kind, std::size_t depth) const;
    Value decodeUnknown(Uid uid, std::size_t depth) const;
    Value decodeField(const Value& value, std::size_t depth) const;
    void charge(const Value& value) const;
    void charge(std::uint64_t cost) const;

    std::shared_ptr<const Data> owned_; // the bytes, unless the caller keeps them
    BinaryPlistView plist_;
    BinaryPlistView::Refs table_; // $objects: an offset into the bytes and a count
    std::uint64_t tableIndex_ = 0;
    ArchiveLimits limits_;
    Uid root_;
    std::vector<std::int32_t> classOf_; // per object: index into classes_, or one of the marks below
    std::vector<std::vector<std::string>> classes_;
    mutable std::vector<bool> active_;
    mutable std::size_t decoded_ = 0;                         // values, for the progress hook
    mutable const std::function<void()>* progress_ = nullptr; // the caller's, during one decode only
    mutable bool shapesOnly_ = false;                         // data values read as empty
    // Objects read whole for object() and field(), kept so that the references they hand out stay valid.
    mutable std::unordered_map<std::uint64_t, std::unique_ptr<Value>> read_;
    void countReferences() const;
    // Per object, how many references lead to it (0, 1, or 2 for more); counted at the first decode.
    mutable std::vector<std::uint8_t> references_;
    // Objects met more than once, as decoded the first time, per kind of decoding (standard or any, with
    // or without data): each is decoded and charged once, and its copies share its storage.
    struct Decoded {
        Value value;
        std::uint64_t values = 0; // decoded for it, shared ones counted at every place
    };
    mutable std::unordered_map<std::uint64_t, Decoded> shared_[4];
    // Values decoded so far, as if nothing were shared; bounded by ReadBudget::valueLimit.
    void countValues(std::uint64_t count) const;
    mutable std::uint64_t values_ = 0;
    std::uint64_t valueLimit_ = 0;
};

// A UID held by a value (a field of an object), or ArchiveError.
Uid asReference(const ArchiveReader& reader, const Value& value);

} // namespace plist
