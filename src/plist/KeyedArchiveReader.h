#pragma once

#include "plist/KeyedArchive.h"
#include "plist/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plist {

// A self-contained piece of an archive: the objects reachable from one object, renumbered (0 is
// "$null", 1 the object itself) with their class descriptors, so that it can be written into another
// archive unchanged. Keeps what we do not model exactly as it was, cycles included.
struct ArchivedObject {
    Array objects;

    friend bool operator==(const ArchivedObject&, const ArchivedObject&) = default;
};

// Bounds on what reading one archive may build. Sharing lets a small archive describe an exponentially
// large tree, so materialised values are counted (a value costs 1, plus 1 per 64 bytes of text or data).
struct ArchiveLimits {
    std::size_t maxDepth = 200;
    std::size_t maxUnits = 4'000'000;
};

// A checked view of a keyed archive's object table. Every reference is range-checked when followed;
// nothing here trusts the input. Not thread-safe (decoding keeps its budget and cycle marks here).
class ArchiveReader {
public:
    explicit ArchiveReader(std::span<const std::uint8_t> bytes, ArchiveLimits limits = {});
    // An archive already read from its property-list container.
    static ArchiveReader fromPropertyList(Value container, ArchiveLimits limits = {});

    // Moving keeps the table where it is; a copy would point into the original.
    ArchiveReader(ArchiveReader&&) = default;
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // True when the property list has the shape of a keyed archive ($archiver and $objects).
    static bool looksLikeKeyedArchive(const Value& container);

    Uid root() const { return root_; }
    std::size_t size() const { return objects().size(); }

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

    // Standard objects only; throws ArchiveError naming any other class.
    Value decodeStandard(Uid uid) const;
    // Everything: objects of classes we do not model become {"$class": name, field: value, ...}.
    Value decodeAny(Uid uid) const;
    // The subgraph reachable from uid, for writing back unchanged.
    ArchivedObject extract(Uid uid) const;

    [[noreturn]] void fail(const std::string& what) const;

private:
    struct ContainerTag {};
    ArchiveReader(ContainerTag, Value container, ArchiveLimits limits);
    const Array& objects() const { return *objects_; }
    void checkHeader();
    void loadClasses();
    Value decode(Uid uid, std::size_t depth, bool any) const;
    Value decodeClassed(Uid uid, std::size_t depth, bool any) const;
    Value decodeUnknown(Uid uid, std::size_t depth) const;
    Value decodeField(const Value& value, std::size_t depth) const;
    void charge(const Value& value) const;

    Value container_;
    const Array* objects_ = nullptr; // inside container_
    ArchiveLimits limits_;
    Uid root_;
    std::vector<std::int64_t> classOf_; // per object: index into classes_, -1 when not classed
    std::vector<std::vector<std::string>> classes_;
    mutable std::vector<bool> active_;
    mutable std::size_t units_ = 0;
};

// A UID held by a value (a field of an object), or ArchiveError.
Uid asReference(const ArchiveReader& reader, const Value& value);

} // namespace plist
