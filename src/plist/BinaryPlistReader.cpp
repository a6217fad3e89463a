// Reader for bplist00. The input is untrusted: every offset, count and reference is checked against
// the file before it is used, and the value tree it may grow into is budgeted.
#include "plist/BinaryPlist.h"
#include "plist/Utf.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

namespace plist {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;
constexpr int kMaxDepth = 512;
constexpr std::uint64_t kMB = std::uint64_t{1} << 20;
constexpr std::uint64_t kBudgetFloor = 56 * kMB;
constexpr std::uint64_t kBudgetPerInputByte = 3;
constexpr std::uint64_t kBudgetCeiling = 800 * kMB;
constexpr std::uint64_t kValuesFloor = std::uint64_t{16} << 20;
constexpr std::uint64_t kValuesPerInputByte = 8;
// What malloc adds to every block, and its granularity.
constexpr std::uint64_t kBlockOverhead = 16;
// A hash index entry: its node (key, position, hash, link) and its bucket.
constexpr std::uint64_t kIndexEntryCost = sizeof(std::string) + 3 * sizeof(void*) + kBlockOverhead + 16;

// An entry of the table of objects built once and shared: its node and bucket.
constexpr std::uint64_t kSharedEntryCost = 64;

std::uint64_t heapBlock(std::uint64_t bytes) {
    return (bytes + kBlockOverhead + 15) / 16 * 16;
}

[[noreturn]] void fail(const std::string& what) {
    throw ParseError("binary property list: " + what);
}

// Gives texts such as "binary property list: object 12 contains itself". The number is the
// object's index in the offset table, not a byte position.
[[noreturn]] void failObject(std::uint64_t index, const std::string& what) {
    fail("object " + std::to_string(index) + " " + what);
}

} // namespace

std::uint64_t ReadBudget::forInput(std::uint64_t inputBytes) {
    if (inputBytes >= kBudgetCeiling / kBudgetPerInputByte)
        return kBudgetCeiling;
    return std::min(kBudgetCeiling, kBudgetFloor + inputBytes * kBudgetPerInputByte);
}

std::uint64_t ReadBudget::forXmlInput(std::uint64_t inputBytes) {
    constexpr std::uint64_t kXmlFloor = 32 * kMB;
    if (inputBytes >= kBudgetCeiling / kBudgetPerInputByte)
        return kBudgetCeiling;
    return std::min(kBudgetCeiling, kXmlFloor + inputBytes * kBudgetPerInputByte);
}

std::uint64_t ReadBudget::valueLimit(std::uint64_t inputBytes) {
    return kValuesFloor + kValuesPerInputByte * inputBytes;
}

std::string ReadBudget::describe() const {
    return "the size limit of " + std::to_string((total_ + kMB - 1) / kMB) + " MB";
}

// A text, data or container is a block shared by the values holding it: the shared pointer's control
// block with the object, then the heap block of the text, the bytes or the elements.
constexpr std::uint64_t kSharedBlockOverhead = 16;

std::uint64_t ReadBudget::scalarCost(const Value& value) {
    std::uint64_t cost = sizeof(Value);
    if (value.isString()) {
        cost += heapBlock(kSharedBlockOverhead + sizeof(std::string));
        if (value.asString().size() > 15) // short strings live inside the string object
            cost += heapBlock(value.asString().size() + 1);
    } else if (value.isData()) {
        cost += heapBlock(kSharedBlockOverhead + sizeof(Data));
        if (!value.asData().empty())
            cost += heapBlock(value.asData().size());
    }
    return cost;
}

std::uint64_t ReadBudget::arrayCost(std::uint64_t count) {
    return sizeof(Value) + heapBlock(kSharedBlockOverhead + sizeof(Array)) + heapBlock(count * sizeof(Value));
}

std::uint64_t ReadBudget::dictionaryCost(std::uint64_t count) {
    // Readers reserve the entries they are about to add.
    return sizeof(Value) + heapBlock(kSharedBlockOverhead + sizeof(Dictionary)) +
           heapBlock(count * sizeof(Dictionary::Entry)) +
           (count > 12 ? count * kIndexEntryCost + heapBlock(count * sizeof(void*)) : 0);
}

void BinaryPlistView::failOffset(std::uint64_t index, std::uint64_t offset) const {
    if (index >= objectCount_)
        fail("object " + std::to_string(index) + " out of range");
    failObject(index, "offset " + std::to_string(offset) + " out of range");
}

void BinaryPlistView::failRef(std::uint64_t owner, std::uint64_t ref) const {
    failObject(owner, "refers to object " + std::to_string(ref) + ", out of range");
}

BinaryPlistView::BinaryPlistView(std::span<const std::uint8_t> bytes, const ReadOptions& options)
    : bytes_(bytes), budget_(options.budget ? options.budget : ReadBudget::forInput(bytes.size())),
      unusableDatesAsNull_(options.unusableDatesAsNull), valueLimit_(ReadBudget::valueLimit(bytes.size())) {
    if (bytes_.size() < kHeaderSize + 1 + 1 + kTrailerSize)
        fail("file too short (" + std::to_string(bytes_.size()) + " bytes)");
    if (!looksLikeBinaryPropertyList(bytes_))
        fail("missing bplist00 magic");
    const std::size_t t = bytes_.size() - kTrailerSize;
    offsetSize_ = bytes_[t + 6];
    refSize_ = bytes_[t + 7];
    objectCount_ = readUInt(t + 8, 8);
    topObject_ = readUInt(t + 16, 8);
    const std::uint64_t tableOffset = readUInt(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8)
        fail("offset size " + std::to_string(offsetSize_) + " in trailer is not 1..8");
    if (refSize_ < 1 || refSize_ > 8)
        fail("object reference size " + std::to_string(refSize_) + " in trailer is not 1..8");
    if (objectCount_ == 0)
        fail("object count is zero");
    if (topObject_ >= objectCount_)
        fail("top object " + std::to_string(topObject_) + " out of range");
    if (tableOffset <= kHeaderSize || tableOffset >= t)
        fail("offset table offset " + std::to_string(tableOffset) + " outside the file");
    tableOffset_ = static_cast<std::size_t>(tableOffset);
    if (objectCount_ > (t - tableOffset_) / offsetSize_)
        fail("offset table of " + std::to_string(objectCount_) + " objects does not fit in the file");
}

void BinaryPlistView::need(std::uint64_t index, std::size_t pos, std::uint64_t length) const {
    if (pos > tableOffset_ || length > tableOffset_ - pos)
        failObject(index, "runs past the object area (" + std::to_string(length) + " bytes at offset " +
                              std::to_string(pos) + ")");
}

void BinaryPlistView::charge(std::uint64_t cost) const {
    if (!budget_.charge(cost))
        fail("expands in memory beyond " + budget_.describe() + " (too many shared or nested objects)");
}

void BinaryPlistView::countValues(std::uint64_t count) const {
    values_ = values_ + count < values_ ? ~std::uint64_t{0} : values_ + count;
    if (values_ > valueLimit_)
        fail("expands to more than " + std::to_string(valueLimit_) +
             " values through objects shared in one another, more than any property list of its size holds");
}

// The low nibble of a marker is a count, or 0xF when an integer object with the count follows.
std::uint64_t BinaryPlistView::readCount(std::uint64_t index, std::uint8_t marker, std::size_t& pos) const {
    const unsigned nibble = marker & 0x0F;
    if (nibble != 0x0F)
        return nibble;
    need(index, pos, 1);
    const std::uint8_t intMarker = bytes_[pos];
    if ((intMarker & 0xF0) != 0x10)
        failObject(index, "has an extended count that is not an integer");
    const unsigned sizeNibble = intMarker & 0x0F;
    const Integer count = readInteger(index, pos + 1, sizeNibble);
    if (!count.isUnsigned && static_cast<std::int64_t>(count.bits) < 0)
        failObject(index, "has a negative count");
    pos += 1 + (std::size_t{1} << sizeNibble);
    return count.bits;
}

// 1, 2 and 4 bytes are unsigned, 8 bytes signed. Apple's writer keeps 16 bytes for what 8 cannot say:
// unsigned values above the signed range (upper half zero) and, from some writers, negative ones (upper
// half all ones). Anything else needs more than 64 bits.
BinaryPlistView::Integer BinaryPlistView::readInteger(std::uint64_t index, std::size_t pos,
                                                      unsigned sizeNibble) const {
    if (sizeNibble > 4)
        failObject(index, "has an integer of unsupported size");
    const std::size_t width = std::size_t{1} << sizeNibble;
    need(index, pos, width);
    if (width < 16)
        return {readUInt(pos, width), false};
    const std::uint64_t high = readUInt(pos, 8);
    const std::uint64_t low = readUInt(pos + 8, 8);
    if (high == 0)
        return {low, (low >> 63) != 0};
    if (high == ~std::uint64_t{0} && (low >> 63) != 0)
        return {low, false};
    failObject(index, "has a 128-bit integer that no 64-bit value holds");
}

Value BinaryPlistView::readDate(std::uint64_t index, std::size_t pos) const {
    const double seconds = readReal(index, pos, 3);
    if (!Date::inCalendarRange(seconds)) {
        if (unusableDatesAsNull_)
            return Value();
        char text[48];
        std::snprintf(text, sizeof text, "%g", seconds);
        failObject(index,
                   std::string("is a date outside the calendar's range (") + text + " seconds from 2001)");
    }
    return Value(Date{seconds});
}

double BinaryPlistView::readReal(std::uint64_t index, std::size_t pos, unsigned sizeNibble) const {
    if (sizeNibble == 2) {
        need(index, pos, 4);
        return std::bit_cast<float>(static_cast<std::uint32_t>(readUInt(pos, 4)));
    }
    if (sizeNibble == 3) {
        need(index, pos, 8);
        return std::bit_cast<double>(readUInt(pos, 8));
    }
    failObject(index, "has a real of unsupported size");
}

std::string BinaryPlistView::readStringAt(std::uint64_t index, std::uint8_t marker, std::size_t pos) const {
    const std::uint64_t count = readCount(index, marker, pos);
    if ((marker & 0xF0) == 0x50) {
        need(index, pos, count);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos), static_cast<std::size_t>(count));
        // Some writers put UTF-8 into "ASCII" strings; keep that, but never let invalid text through.
        if (!isValidUtf8(s))
            failObject(index, "is an ASCII string with invalid bytes");
        return s;
    }
    if (count > (tableOffset_ - std::min(pos, tableOffset_)) / 2)
        failObject(index,
                   "has a string of " + std::to_string(count) + " characters, more than the file holds");
    // An unpaired surrogate reads as U+FFFD instead of refusing the file: Apple's reader takes such
    // strings too (its strings are UTF-16 and may hold them), so a Mac may have written one.
    return utf16BeToUtf8(bytes_.subspan(pos, static_cast<std::size_t>(count * 2)));
}

BinaryPlistView::Refs BinaryPlistView::refsOf(std::uint64_t index, unsigned kind) const {
    std::size_t pos = offsetOf(index);
    const std::uint8_t marker = bytes_[pos++];
    const unsigned found = marker >> 4;
    // A set (0xC) reads as an array of its members: Apple's reader accepts the token, and its writer
    // may emit it for an NSSet, so refusing it would refuse files the Mac reads.
    if (kind == 0xA ? (found != 0xA && found != 0xC) : found != 0xD)
        failObject(index, kind == 0xA ? "is not an array" : "is not a dictionary");
    const std::uint64_t count = readCount(index, marker, pos);
    const std::uint64_t room = (tableOffset_ - std::min(pos, tableOffset_)) / refSize_;
    if (kind == 0xA && count > room)
        failObject(index, "has " + std::to_string(count) + " elements, more than the file holds");
    if (kind == 0xD && count > room / 2)
        failObject(index, "has " + std::to_string(count) + " entries, more than the file holds");
    return {pos, count};
}

BinaryPlistView::Refs BinaryPlistView::arrayRefs(std::uint64_t index) const {
    return refsOf(index, 0xA);
}

BinaryPlistView::Refs BinaryPlistView::dictionaryRefs(std::uint64_t index) const {
    return refsOf(index, 0xD);
}

bool BinaryPlistView::keyEquals(std::uint64_t index, std::string_view text) const {
    std::size_t pos = offsetOf(index);
    const std::uint8_t marker = bytes_[pos++];
    if ((marker & 0xF0) == 0x50) {
        const std::uint64_t count = readCount(index, marker, pos);
        need(index, pos, count);
        return count == text.size() && std::memcmp(bytes_.data() + pos, text.data(), text.size()) == 0;
    }
    if ((marker & 0xF0) != 0x60)
        failObject(index, "is a dictionary key that is not a string");
    return readStringAt(index, marker, pos) == text;
}

std::optional<std::uint64_t> BinaryPlistView::uid(std::uint64_t index) const {
    const std::size_t pos = offsetOf(index);
    const std::uint8_t marker = bytes_[pos];
    if ((marker >> 4) != 0x8)
        return std::nullopt;
    const unsigned nibble = marker & 0x0F;
    if (nibble > 7)
        failObject(index, "has a UID wider than 64 bits");
    need(index, pos + 1, nibble + 1);
    return readUInt(pos + 1, nibble + 1);
}

Value BinaryPlistView::scalar(std::uint64_t index) const {
    std::size_t pos = offsetOf(index);
    const std::uint8_t marker = bytes_[pos++];
    const unsigned nibble = marker & 0x0F;
    switch (marker >> 4) {
    case 0x0:
        if (marker == 0x00 || marker == 0x0F)
            return Value();
        if (marker == 0x08 || marker == 0x09)
            return Value(marker == 0x09);
        break;
    case 0x1: {
        const Integer integer = readInteger(index, pos, nibble);
        if (integer.isUnsigned)
            return Value(static_cast<unsigned long long>(integer.bits));
        return Value(static_cast<long long>(integer.bits));
    }
    case 0x2:
        return Value(readReal(index, pos, nibble));
    case 0x3:
        if (marker == 0x33)
            return Value(readDate(index, pos));
        break;
    case 0x4: {
        const std::uint64_t count = readCount(index, marker, pos);
        need(index, pos, count);
        const auto* begin = bytes_.data() + pos;
        return Value(Data(begin, begin + count));
    }
    case 0x5:
    case 0x6:
        return Value(readStringAt(index, marker, pos));
    case 0x8: {
        if (nibble > 7)
            failObject(index, "has a UID wider than 64 bits");
        need(index, pos, nibble + 1);
        return Value(Uid{readUInt(pos, nibble + 1)});
    }
    case 0xA:
    case 0xC:
    case 0xD:
        failObject(index, "is a container, not a single value");
    default:
        break;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", marker);
    failObject(index, std::string("has unknown marker ") + hex);
}

// Objects referenced from more than one container are built once and shared; counting the references
// takes one pass over the containers, made when the first one is built.
void BinaryPlistView::countReferences() const {
    references_.assign(static_cast<std::size_t>(objectCount_), 0);
    references_[static_cast<std::size_t>(topObject_)] = 1;
    for (std::uint64_t index = 0; index < objectCount_; ++index) {
        // A damaged object is skipped here: it refuses the file only if the tree reaches it, as before.
        try {
            const unsigned kind = bytes_[offsetOf(index)] >> 4;
            if (kind != 0xA && kind != 0xC && kind != 0xD)
                continue;
            Refs refs = kind == 0xD ? dictionaryRefs(index) : arrayRefs(index);
            std::uint64_t first = 0;
            if (kind == 0xD) { // keys are read as the dictionary's own texts, never shared
                first = refs.count;
                refs.count *= 2;
            }
            for (std::uint64_t i = first; i < refs.count; ++i) {
                std::uint8_t& seen = references_[static_cast<std::size_t>(ref(index, refs, i))];
                if (seen < 2)
                    ++seen;
            }
        } catch (const ParseError&) {
        }
    }
}

Value BinaryPlistView::readObject(std::uint64_t index, int depth) const {
    if (depth > kMaxDepth)
        failObject(index, "nested deeper than " + std::to_string(kMaxDepth) + " levels");
    const unsigned kind = bytes_[offsetOf(index)] >> 4;
    const bool container = kind == 0xA || kind == 0xC || kind == 0xD;
    // Only texts, data and containers have storage to share; the other kinds live in their slot.
    if (!container && kind != 0x4 && kind != 0x5 && kind != 0x6) {
        countValues(1);
        return scalar(index);
    }
    if (references_.empty())
        countReferences();
    const bool shared = references_[static_cast<std::size_t>(index)] > 1;
    if (shared) {
        if (auto built = shared_.find(index); built != shared_.end()) {
            countValues(built->second.values);
            return built->second.value;
        }
    }
    const std::uint64_t valuesBefore = values_;
    countValues(1);
    Value v;
    // The value itself sits in its container's slot, charged with the container: only its block here.
    if (!container) {
        v = scalar(index);
        charge(ReadBudget::scalarCost(v) - sizeof(Value));
    } else {
        if (active_.empty())
            active_.assign(static_cast<std::size_t>(objectCount_), 0);
        if (active_[static_cast<std::size_t>(index)])
            failObject(index, "contains itself");
        // Cleared on the way out, also when a fault is thrown, so the view stays usable.
        struct Mark {
            std::uint8_t& flag;
            ~Mark() { flag = 0; }
        } mark{active_[static_cast<std::size_t>(index)] = 1};
        if (kind == 0xD) {
            const Refs refs = dictionaryRefs(index);
            charge(ReadBudget::dictionaryCost(refs.count) - sizeof(Value));
            Dictionary dict;
            dict.reserve(static_cast<std::size_t>(refs.count));
            const Refs values{refs.pos + static_cast<std::size_t>(refs.count) * refSize_, refs.count};
            for (std::uint64_t i = 0; i < refs.count; ++i) {
                const std::uint64_t key = ref(index, refs, i);
                if (typeOf(key) != Type::String)
                    failObject(key, "is a dictionary key that is not a string");
                Value name = scalar(key);
                charge(ReadBudget::scalarCost(name));
                dict.set(name.asString(), readObject(ref(index, values, i), depth + 1));
            }
            v = std::move(dict);
        } else {
            const Refs refs = arrayRefs(index);
            charge(ReadBudget::arrayCost(refs.count) - sizeof(Value));
            Array array;
            array.reserve(static_cast<std::size_t>(refs.count));
            for (std::uint64_t i = 0; i < refs.count; ++i)
                array.push_back(readObject(ref(index, refs, i), depth + 1));
            v = std::move(array);
        }
    }
    if (shared) {
        charge(kSharedEntryCost);
        shared_.emplace(index, Built{v, values_ - valuesBefore});
    }
    return v;
}

Value BinaryPlistView::materialize(std::uint64_t index) const {
    return readObject(index, 0);
}

bool looksLikeBinaryPropertyList(std::span<const std::uint8_t> bytes) {
    // The size test comes first, so shorter input, empty included, gives false without being
    // compared.
    return bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), "bplist00", kHeaderSize) == 0;
}

Value readBinaryPropertyList(std::span<const std::uint8_t> bytes, const ReadOptions& options) {
    BinaryPlistView view(bytes, options);
    return view.materialize(view.topObject());
}

} // namespace plist
