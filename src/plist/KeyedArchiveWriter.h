#pragma once

#include "plist/KeyedArchiveReader.h"
#include "plist/Value.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace plist {

// Builds a keyed archive's object table in the order Apple's archiver does: an object takes its number
// when first met, its contents follow, its class descriptor comes after them (one per class, shared).
class ArchiveWriter {
public:
    struct Options {
        // NSMutableArray / NSMutableDictionary, as the Mac writes the data dictionary; false gives
        // NSArray / NSDictionary.
        bool mutableContainers = true;
    };

    ArchiveWriter();
    explicit ArchiveWriter(Options options);

    // A number for an object whose fields are set later (after its contents are encoded).
    Uid reserve();
    void set(Uid uid, Dictionary fields);
    // The descriptor of a class with its superclass chain, e.g. {"NSMutableArray", "NSArray", "NSObject"}.
    Uid classUid(std::initializer_list<std::string_view> chain);
    // Sets an object's fields with "$class" added last, after its contents were encoded.
    void setObject(Uid uid, Dictionary fields, std::initializer_list<std::string_view> chain);

    // Standard values: strings, numbers, booleans and data inline, the rest as Foundation objects.
    Uid encode(const Value& value);
    // Writes an extracted piece back: its objects are appended, its classes merged with ours.
    Uid import(const ArchivedObject& piece);

    // The archive; the writer is left empty.
    Value finishValue(Uid root);
    Data finish(Uid root);

private:
    Uid add(Value object);
    Uid inlineScalar(const Value& value);
    Uid encodeArray(const Array& array);
    Uid encodeDictionary(const Dictionary& dictionary);
    Uid encodeDate(Date date);
    std::optional<Uid> importClass(const Value& descriptor);
    Value remap(const Value& value, const std::vector<std::uint64_t>& numbers, std::size_t depth) const;

    Options options_;
    Array objects_;
    std::unordered_map<std::string, std::uint64_t> scalars_;
    std::unordered_map<std::string, std::uint64_t> classes_;
    // Texts and data by their storage, each held here so that its storage is not reused meanwhile.
    std::unordered_map<const void*, std::pair<Value, std::uint64_t>> shared_;
};

} // namespace plist
