/*
 * Tests the binary property list writer and reader against each other, against libplist, against
 * archives from Apple and against bytes put together by hand. sampleValues() supplies values at
 * the edges of each encoding for the round trips. RawPlist builds files from raw object encodings,
 * and withTrailer() and withOffset() then damage one field, which gives input the writer itself
 * would not produce. Unreadable files have to end in a ParseError that names the trouble, and a
 * value nested too deeply to be read back is refused on writing with a TypeError.
 */
#include "plist/BinaryPlist.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <plist/plist.h>
#include <string>
#include <vector>

using namespace plist;

namespace {

// GCC 12 warns falsely about copying a variant out of an initializer list.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The integers sit on both sides of each change of width: 255 and 256, 65535 and 65536, 2^31 and
// 2^32. Strings come in plain ASCII, accented letters and surrogate pairs, since each is encoded
// or counted in its own way.
std::vector<Value> sampleValues() {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // 300 different integers and their array make 301 objects, too many for references of one
    // byte.
    Array many;
    for (int i = 0; i < 300; ++i)
        many.push_back(Value(i * 1000 - 7));
    // Longer than 65535 bytes, so an object written after it needs an offset wider than two bytes.
    // The last sample puts a string there.
    Data big(70000);
    // 31 is odd, so the pattern runs through all 256 byte values before it repeats.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 31);
    return {
        Value(),
        Value(false),
        Value(true),
        Value(0),
        Value(255),
        Value(256),
        Value(65535),
        Value(65536),
        Value(2147483647LL),
        Value(2147483648LL),
        Value(4294967295LL),
        Value(4294967296LL),
        Value(-1),
        Value(-256),
        Value(static_cast<long long>(max)),
        Value(static_cast<long long>(min)),
        Value(0.0),
        Value(-0.5),
        Value(3.141592653589793),
        Value(1e300),
        Value(Date{0}),
        Value(Date{-63114076800.0}),
        Value(Date{726842096.25}),
        Value(""),
        Value("plain ascii"),
        Value("Zoë, naïve café"),
        Value("emoji 🎉 and 𝄞 need surrogate pairs"),
        Value(std::string(20, 'x')),
        Value(Data{}),
        Value(Data{0, 1, 2, 255}),
        Value(big),
        Value(Uid{0}),
        Value(Uid{300}),
        Value(Uid{70000}),
        Value(Array{}),
        Value(Array{1, "two", Array{Array{3.5}}, Dictionary{{"k", true}}}),
        Value(Dictionary{}),
        Value(Dictionary{{"b", 1}, {"a", "x"}, {"nested", Dictionary{{"deep", Array{Date{1}, Data{9}}}}}}),
        Value(many),
        Value(Array{Value(big), Value(1), Value("after big data")}),
    };
}

// The span only points into the data. A temporary may be passed as long as the reading call is
// part of the same expression.
std::span<const std::uint8_t> bytesOf(const Data& d) {
    return {d.data(), d.size()};
}

// The single object of a small file: from the header to the offset table.
Data objectBytes(const Data& file) {
    // The table's offset is the last field of the file, eight bytes with the highest first. Only
    // the lowest two are read here, which is enough for files below 64 KiB. The 8 skipped below is
    // the header "bplist00".
    const std::size_t table = file[file.size() - 1] | std::size_t{file[file.size() - 2]} << 8;
    return Data(file.begin() + 8, file.begin() + static_cast<std::ptrdiff_t>(table));
}

} // namespace

TEST(BinaryPlist, RoundTripsEveryTypeAndBoundary) {
    for (const Value& v : sampleValues()) {
        const Data written = writeBinaryPropertyList(v);
        ASSERT_TRUE(looksLikeBinaryPropertyList(bytesOf(written)));
        const Value back = readBinaryPropertyList(bytesOf(written));
        EXPECT_EQ(back, v) << "type " << typeName(v.type());
        EXPECT_EQ(back.type(), v.type());
        // Writing again gives the same bytes: no kind (boolean vs integer, ASCII vs UTF-16) changed.
        EXPECT_EQ(writeBinaryPropertyList(back), written) << "type " << typeName(v.type());
    }
}

TEST(BinaryPlist, WritesScalarsInTheirSmallestForm) {
    struct Case {
        Value value;
        Data object;
    };
    // The high half of the first byte is the kind and the low half a size. For integers that is a
    // power of two, so 0x11 means 2^1 = 2 bytes. One, two and four bytes are read as unsigned,
    // which is why -1 takes eight. For strings it is a count, in UTF-16 units where the text is
    // not ASCII, so the emoji counts as 2 and gives 0x62.
    const Case cases[] = {
        {Value(255), {0x10, 0xFF}},
        {Value(256), {0x11, 0x01, 0x00}},
        {Value(65536), {0x12, 0x00, 0x01, 0x00, 0x00}},
        {Value(4294967296LL), {0x13, 0, 0, 0, 1, 0, 0, 0, 0}},
        {Value(-1), {0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Value(true), {0x09}},
        {Value(false), {0x08}},
        {Value(), {0x00}},
        {Value(1.0), {0x23, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {Value(Date{1.0}), {0x33, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {Value("ab"), {0x52, 'a', 'b'}},
        {Value("é"), {0x61, 0x00, 0xE9}},
        {Value("🎉"), {0x62, 0xD8, 0x3C, 0xDF, 0x89}},
        {Value(Uid{5}), {0x80, 0x05}},
        {Value(Uid{256}), {0x81, 0x01, 0x00}},
        {Value(std::string(15, 'a')),
         [] {
             // A low half of 0xF means that the count follows as an integer object, so 15 is the
             // first length that needs this form: 0x10 0x0F.
             Data d{0x5F, 0x10, 0x0F};
             d.insert(d.end(), 15, 'a');
             return d;
         }()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(objectBytes(writeBinaryPropertyList(c.value)), c.object) << typeName(c.value.type());
}

TEST(BinaryPlist, SharesIdenticalScalarsAndGrowsSizesAsNeeded) {
    // The same text appears 100 times as a value and once as a key, and should be stored as a
    // single object.
    Array repeated(100, Value("the same string"));
    repeated.push_back(Value(Dictionary{{"the same string", 7}}));
    const Data small = writeBinaryPropertyList(repeated);
    const std::string text(small.begin(), small.end());
    // The first and the last occurrence are the same, so the text is in the file once.
    EXPECT_EQ(text.find("the same string"), text.rfind("the same string"));
    // The lowest byte of the object count, whose eight bytes lie 24 to 17 from the end.
    EXPECT_EQ(small[small.size() - 17], 4) << "array, string, dictionary, 7";

    Array distinct;
    // With the array, the data and the last string this makes 303 objects, so references need two
    // bytes. The 70000 bytes push the last string's offset past 65535.
    for (int i = 0; i < 300; ++i)
        distinct.push_back(Value(i));
    distinct.push_back(Value(Data(70000, 1)));
    distinct.push_back(Value("last"));
    const Data large = writeBinaryPropertyList(distinct);
    EXPECT_EQ(large[large.size() - 25], 2) << "object reference size";
    EXPECT_EQ(large[large.size() - 26], 4) << "offset size";
    EXPECT_EQ(readBinaryPropertyList(bytesOf(large)), Value(distinct));
}

namespace {

struct PlistDeleter {
    // plist_t is itself a void pointer, hence the unique_ptr to void and the cast.
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

PlistPtr libplistFromBinary(const Data& bin) {
    // Stays null when libplist reads nothing, so callers check the pointer before using it.
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bin.data()), static_cast<std::uint32_t>(bin.size()), &root);
    return PlistPtr(root);
}

Data libplistToBinary(plist_t node) {
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node, &out, &length);
    // The buffer belongs to libplist, so it is copied and then given back through libplist's own
    // function.
    Data bin(out, out + length);
    plist_to_bin_free(out);
    return bin;
}

} // namespace

// A dictionary given as its entries is written byte for byte as the same dictionary built whole.
TEST(BinaryPlist, WritesADictionaryFromItsEntriesAsFromTheWholeTree) {
    const std::vector<Value> values = sampleValues();
    Dictionary many;
    for (std::size_t i = 0; i < values.size(); ++i)
        many.set("key " + std::to_string(i), values[i]);
    // The third case uses one text as a key, as a value and inside an array, so sharing has to
    // work the same whether the entries or the whole tree are given.
    const Dictionary cases[] = {
        Dictionary{},
        Dictionary{{"only", 1}},
        Dictionary{{"a", "shared"}, {"b", "shared"}, {"shared", Array{"shared", 1}}},
        many,
    };
    for (const Dictionary& dict : cases) {
        SCOPED_TRACE(dict.size());
        std::vector<DictionaryEntryRef> entries;
        // Taken by reference, because the entries keep the addresses of the key and the value.
        // They have to point into the dictionary, which outlives them, and not at copies made for
        // one turn of the loop.
        for (const auto& [key, value] : dict)
            entries.push_back({&key, &value});
        const Data bytes = writeBinaryDictionary(entries);
        EXPECT_EQ(bytes, writeBinaryPropertyList(Value(dict)));
        EXPECT_EQ(readBinaryPropertyList(bytes), Value(dict));
    }
}

TEST(BinaryPlist, AgreesWithLibplistBothWays) {
    const Value sample(Dictionary{{"name", "Zoë 🎉"},
                                  {"count", 300},
                                  {"negative", -5},
                                  {"ratio", 3.25},
                                  {"flag", true},
                                  {"blob", Data{1, 2, 3}},
                                  {"list", Array{1, "a", "a"}},
                                  {"uid", Uid{7}}});
    PlistPtr tree = libplistFromBinary(writeBinaryPropertyList(sample));
    ASSERT_TRUE(tree);
    char* name = nullptr;
    plist_get_string_val(plist_dict_get_item(tree.get(), "name"), &name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), "Zoë 🎉");
    // libplist returns a copy of the string that the caller has to free.
    free(name);
    std::uint64_t count = 0;
    plist_get_uint_val(plist_dict_get_item(tree.get(), "count"), &count);
    EXPECT_EQ(count, 300u);
    std::uint64_t uid = 0;
    plist_get_uid_val(plist_dict_get_item(tree.get(), "uid"), &uid);
    EXPECT_EQ(uid, 7u);
    // A full circle: our writer, libplist's reader and writer, then our reader.
    EXPECT_EQ(readBinaryPropertyList(bytesOf(libplistToBinary(tree.get()))), sample);

    // The whole table, through libplist's reader and writer and back into ours (it has no null).
    for (const Value& v : sampleValues()) {
        if (v.isNull())
            continue;
        PlistPtr node = libplistFromBinary(writeBinaryPropertyList(v));
        ASSERT_TRUE(node) << typeName(v.type());
        EXPECT_EQ(readBinaryPropertyList(bytesOf(libplistToBinary(node.get()))), v) << typeName(v.type());
    }
}

TEST(BinaryPlist, ReadsApplesKeyedArchives) {
    const std::filesystem::path dir = std::filesystem::path(DORVANE_FIXTURES_DIR) / "apple-archives";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".plist")
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const Data bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Value root;
        // Read inside the assertion so that a failure names the archive that caused it.
        ASSERT_NO_THROW(root = readBinaryPropertyList(bytesOf(bytes))) << entry.path();
        const Dictionary& archive = root.asDictionary();
        EXPECT_EQ(archive.at("$archiver"), Value("NSKeyedArchiver")) << entry.path();
        EXPECT_EQ(archive.at("$version"), Value(100000)) << entry.path();
        EXPECT_TRUE(archive.at("$top").isDictionary()) << entry.path();
        EXPECT_FALSE(archive.at("$objects").asArray().empty()) << entry.path();
        // Compared as values and not as bytes, since another writer may order or share its objects
        // differently.
        EXPECT_EQ(readBinaryPropertyList(bytesOf(writeBinaryPropertyList(root))), root) << entry.path();
    }
    // Without this, an empty folder would pass with nothing checked.
    EXPECT_GT(files, 0);
}

namespace {

// Writes the highest byte first: 0x0102 at width 2 gives 0x01, 0x02. The loop counts down from
// width - 1 to 0 without letting the unsigned index go below zero.
void putBigEndian(Data& out, std::uint64_t v, std::size_t width) {
    for (std::size_t i = width; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A file from raw object encodings, with a correct offset table and trailer unless a test changes them.
struct RawPlist {
    std::vector<Data> objects;
    // Goes into the trailer only. The references inside the objects are written by hand and have
    // to use the same width.
    std::uint8_t refSize = 1;

    // Object 0 is the top of the tree. The file is the header, the objects, the offset table and a
    // trailer of 6 + 1 + 1 + 8 + 8 + 8 = 32 bytes.
    Data assemble() const {
        Data out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<std::uint64_t> offsets;
        for (const Data& o : objects) {
            // Noted before the object is added, so it is where the object starts; the first one is
            // 8, right after the header.
            offsets.push_back(out.size());
            out.insert(out.end(), o.begin(), o.end());
        }
        const std::uint64_t table = out.size();
        // The table comes after all objects, so when its own position fits in one byte, so do all
        // the offsets in it.
        const std::uint8_t offsetSize = table > 0xFF ? 4 : 1;
        for (std::uint64_t offset : offsets)
            putBigEndian(out, offset, offsetSize);
        out.insert(out.end(), 6, 0);
        out.push_back(offsetSize);
        out.push_back(refSize);
        putBigEndian(out, objects.size(), 8);
        putBigEndian(out, 0, 8);
        putBigEndian(out, table, 8);
        return out;
    }
};

// Trailer fields, counted from the end of the file.
enum TrailerField : std::size_t {
    OffsetSize = 26,
    RefSize = 25,
    ObjectCount = 24,
    TopObject = 16,
    TableOffset = 8
};

// Works on a copy, so one good file can serve for many damaged ones. The two sizes are single
// bytes, and the other fields are eight bytes with the highest first.
Data withTrailer(Data file, TrailerField field, std::uint64_t value) {
    const std::size_t at = file.size() - field;
    if (field == OffsetSize || field == RefSize) {
        file[at] = static_cast<std::uint8_t>(value);
    } else {
        for (std::size_t i = 0; i < 8; ++i)
            file[at + i] = static_cast<std::uint8_t>(value >> (8 * (7 - i)));
    }
    return file;
}

// Points the first offset-table entry of a small file elsewhere.
Data withOffset(Data file, std::uint8_t offset) {
    // The last byte of the file is the low byte of the table's position, so this works only while
    // the table starts below 256 and its entries are one byte wide.
    file[file[file.size() - 1]] = offset;
    return file;
}

// Array i refers fanOut times to object i + 1, and the last object is the integer 1. With a
// fan-out of 1 this is pure depth. With 2 the number of paths doubles at each step, so 64 arrays
// stand for 2^64 values in a small file. The fan-out has to stay below 15, because it is written
// in the marker itself.
Data chain(int length, int fanOut) {
    RawPlist raw;
    // Two bytes, since the longest chain has more than 256 objects.
    raw.refSize = 2;
    for (int i = 0; i < length; ++i) {
        Data array{static_cast<std::uint8_t>(0xA0 | fanOut)};
        for (int k = 0; k < fanOut; ++k)
            putBigEndian(array, static_cast<std::uint64_t>(i) + 1, 2);
        raw.objects.push_back(array);
    }
    raw.objects.push_back({0x10, 0x01});
    return raw.assemble();
}

} // namespace

TEST(BinaryPlist, RejectsMalformedInputWithAClearError) {
    // Reads as the array "a", 5. It is read once undamaged, so that the errors below come from the
    // damage and not from the way it was built.
    const Data valid = RawPlist{{{0xA2, 0x01, 0x02}, {0x51, 'a'}, {0x10, 0x05}}}.assemble();
    ASSERT_EQ(readBinaryPropertyList(bytesOf(valid)), Value(Array{"a", 5}));
    Data wrongMagic = valid;
    wrongMagic[7] = '1';
    struct Case {
        const char* name;
        Data bytes;
        const char* message;
    };
    // The good file has objects 0 to 2, so a top object of 3 is the first that is out of range.
    // The two rows cut at the end ask only for the common prefix, because the whole trailer has
    // shifted and which field fails first does not matter. The integer that begins with 0x14, 1 is
    // 2^120. The date beyond the year 9999 is 2^38 seconds, about 8710 years after the start of
    // 2001.
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"header only", Data(valid.begin(), valid.begin() + 8), "too short"},
        {"cut in the objects", Data(valid.begin(), valid.begin() + 12), "too short"},
        {"cut in the trailer", Data(valid.begin(), valid.end() - 3), "binary property list"},
        {"cut by one byte", Data(valid.begin(), valid.end() - 1), "binary property list"},
        {"wrong magic", wrongMagic, "magic"},
        {"offset size 0", withTrailer(valid, OffsetSize, 0), "offset size 0"},
        {"offset size 9", withTrailer(valid, OffsetSize, 9), "offset size 9"},
        {"ref size 0", withTrailer(valid, RefSize, 0), "reference size 0"},
        {"ref size 9", withTrailer(valid, RefSize, 9), "reference size 9"},
        {"no objects", withTrailer(valid, ObjectCount, 0), "object count is zero"},
        {"huge object count", withTrailer(valid, ObjectCount, ~0ULL), "does not fit"},
        {"top object out of range", withTrailer(valid, TopObject, 3), "top object 3"},
        {"offset table past the end", withTrailer(valid, TableOffset, 1ULL << 40), "outside the file"},
        {"offset table in the header", withTrailer(valid, TableOffset, 3), "outside the file"},
        {"object offset out of range", withOffset(RawPlist{{{0x00}}}.assemble(), 0xF0),
         "object 0 offset 240 out of range"},
        {"reference out of range", RawPlist{{{0xA1, 0x07}}}.assemble(), "refers to object 7"},
        {"array containing itself", RawPlist{{{0xA1, 0x00}}}.assemble(), "contains itself"},
        {"cycle through a dictionary", RawPlist{{{0xA1, 0x01}, {0xD1, 0x02, 0x00}, {0x51, 'k'}}}.assemble(),
         "contains itself"},
        {"deep nesting", chain(600, 1), "nested deeper than 512"},
        {"exponential sharing", chain(64, 2), "expands to more than"},
        {"absurd string length", RawPlist{{{0x5F, 0x13, 0x7F, 0, 0, 0, 0, 0, 0, 0}}}.assemble(), "runs past"},
        {"absurd UTF-16 length", RawPlist{{{0x6F, 0x12, 0x10, 0, 0, 0}}}.assemble(),
         "more than the file holds"},
        {"absurd array count", RawPlist{{{0xAF, 0x12, 0xFF, 0xFF, 0xFF, 0xFF}}}.assemble(), "elements"},
        {"absurd dictionary count", RawPlist{{{0xDF, 0x11, 0x10, 0x00}}}.assemble(), "entries"},
        {"negative count",
         RawPlist{{{0x4F, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}.assemble(),
         "negative count"},
        {"non-string key", RawPlist{{{0xD1, 0x01, 0x01}, {0x10, 0x05}}}.assemble(), "not a string"},
        {"unknown marker", RawPlist{{{0x70}}}.assemble(), "unknown marker 0x70"},
        {"odd real size", RawPlist{{{0x21, 0, 0}}}.assemble(), "real of unsupported size"},
        {"128-bit integer", RawPlist{{Data{0x14, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}.assemble(),
         "object 0 has a 128-bit integer that no 64-bit value holds"},
        {"128-bit negative beyond 64 bits",
         RawPlist{{Data{0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0}}}
             .assemble(),
         "no 64-bit value holds"},
        {"date of NaN", RawPlist{{{0x33, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0}}}.assemble(),
         "object 0 is a date outside the calendar's range (nan"},
        {"date of infinity", RawPlist{{{0x33, 0x7F, 0xF0, 0, 0, 0, 0, 0, 0}}}.assemble(), "(inf"},
        {"date of minus infinity", RawPlist{{{0x33, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0}}}.assemble(), "(-inf"},
        {"date beyond the year 9999", RawPlist{{{0x33, 0x42, 0x50, 0, 0, 0, 0, 0, 0}}}.assemble(),
         "outside the calendar's range"},
        {"invalid bytes in ASCII string", RawPlist{{{0x52, 0xC3, 0x28}}}.assemble(), "invalid bytes"},
    };
    for (const Case& c : cases) {
        try {
            readBinaryPropertyList(bytesOf(c.bytes));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ParseError& e) {
            const std::string what = e.what();
            // The prefix tells a user which format failed, and the rest has to name the actual
            // cause.
            EXPECT_TRUE(what.starts_with("binary property list: ")) << c.name << ": " << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
        }
    }
}

TEST(BinaryPlist, WritesExactlyTheNestingItReads) {
    // The integer ends up inside 512 arrays, exactly the limit that the reader's message names.
    Value deepest(1);
    for (int i = 0; i < 512; ++i)
        deepest = Value(Array{deepest});
    const Data written = writeBinaryPropertyList(deepest);
    EXPECT_EQ(readBinaryPropertyList(bytesOf(written)), deepest);
    // One array more is refused on writing, so no file can come out that the reader would turn
    // down for its depth.
    EXPECT_THROW(writeBinaryPropertyList(Value(Array{deepest})), TypeError);
}

TEST(BinaryPlist, AcceptsWhatOtherWritersProduce) {
    struct Case {
        const char* name;
        RawPlist raw;
        Value expected;
    };
    // Sets come back as arrays and the fill byte as null. An unpaired surrogate becomes U+FFFD;
    // its literal is split because the "A" would otherwise be taken as part of the hex escape. A
    // UID's low half is its length less one, so 0x82 is followed by three bytes, here 0x010000 =
    // 65536.
    const Case cases[] = {
        {"set read as array", {{{0xC2, 0x01, 0x01}, {0x09}}}, Value(Array{true, true})},
        {"shared sub-array",
         {{{0xA2, 0x01, 0x01}, {0xA1, 0x02}, {0x10, 0x03}}},
         Value(Array{Array{3}, Array{3}})},
        {"4-byte real", {{{0x22, 0x3F, 0xC0, 0x00, 0x00}}}, Value(1.5)},
        {"fitting 128-bit integer",
         {{Data{0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                0xFF, 0xFE}}},
         Value(-2)},
        {"unpaired surrogate",
         {{{0x62, 0xD8, 0x3C, 0x00, 0x41}}},
         Value("\xEF\xBF\xBD"
               "A")},
        {"UTF-8 in an ASCII string", {{{0x52, 0xC3, 0xA9}}}, Value("é")},
        {"fill byte", {{{0x0F}}}, Value()},
        {"UID of three bytes", {{{0x82, 0x01, 0x00, 0x00}}}, Value(Uid{65536})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readBinaryPropertyList(bytesOf(c.raw.assemble())), c.expected) << c.name;
}

// Apple's writer keeps unsigned values above the signed range as 16-byte integers; some writers use the
// same width for negative ones.
TEST(BinaryPlist, ReadsAndWritesSixteenByteIntegersThatFitSixtyFourBits) {
    // The upper eight bytes are zero and the lower eight all ones, which is 2^64 - 1, more than a
    // signed integer holds.
    const Data largest = RawPlist{
        {Data{0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
              0xFF}}}.assemble();
    const Value read = readBinaryPropertyList(bytesOf(largest));
    ASSERT_TRUE(read.isLargeUnsigned());
    EXPECT_EQ(read.asUnsigned(), UINT64_MAX);
    // Has to take the 16-byte form again, since the same bits in eight bytes would read as -1.
    EXPECT_EQ(writeBinaryPropertyList(read), largest);

    // A wide encoding alone does not make a large value: 7 in sixteen bytes is an ordinary 7.
    const Data small = RawPlist{{Data{0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}}}.assemble();
    EXPECT_EQ(readBinaryPropertyList(bytesOf(small)), Value(7));
    EXPECT_FALSE(readBinaryPropertyList(bytesOf(small)).isLargeUnsigned());
    // The upper half is only the sign repeated, so the value fits in 64 bits.
    const Data negative = RawPlist{
        {Data{0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
              0xFB}}}.assemble();
    EXPECT_EQ(readBinaryPropertyList(bytesOf(negative)), Value(-5));

    // Shared like any scalar, and never confused with the largest signed value.
    const Value both(Array{Value(9223372036854775852ULL), Value(INT64_MAX), Value(9223372036854775852ULL)});
    // The repeated number is 2^63 + 44, just above the largest signed value, 2^63 - 1, which
    // stands between the two copies.
    const Data written = writeBinaryPropertyList(both);
    const Value back = readBinaryPropertyList(bytesOf(written));
    EXPECT_EQ(back, both);
    EXPECT_TRUE(back.asArray()[0].isLargeUnsigned());
    EXPECT_FALSE(back.asArray()[1].isLargeUnsigned());
}

TEST(BinaryPlist, ReadsUnusableDatesAsNullOnlyWhenAsked) {
    // An array of a date that is NaN and the integer 5.
    const Data file =
        RawPlist{{{0xA2, 0x01, 0x02}, {0x33, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0}, {0x10, 0x05}}}.assemble();
    EXPECT_THROW(readBinaryPropertyList(bytesOf(file)), ParseError);
    // The date leaves a null in its place, so the 5 keeps its index.
    EXPECT_EQ(readBinaryPropertyList(bytesOf(file), {.unusableDatesAsNull = true}), Value(Array{Value(), 5}));
    // The ends of the calendar's range: the distant past and the last instant of the year 9999 are read,
    // a moment earlier or the year 10000 are not.
    for (double seconds : {Date::kEarliestSeconds, std::nextafter(Date::kEndSeconds, 0.0)})
        EXPECT_EQ(readBinaryPropertyList(bytesOf(writeBinaryPropertyList(Date{seconds}))),
                  Value(Date{seconds}));
    // The start of the range belongs to it and the end does not. The writer takes these dates all
    // the same; it is the reader that refuses them.
    for (double seconds : {std::nextafter(Date::kEarliestSeconds, -1e300), Date::kEndSeconds})
        EXPECT_THROW(readBinaryPropertyList(bytesOf(writeBinaryPropertyList(Date{seconds}))), ParseError);
}

// What is shared in memory is written once: a tree of 2^40 paths is a small file, and reading it back
// is refused for what it stands for, never expanded.
TEST(BinaryPlist, SharedValuesAreWrittenOnceAndReadBackShared) {
    // One MiB of text used 40 times. Written out each time it would fill 40 MiB, so the limit of 1
    // KiB beyond a single copy holds only if it is stored once.
    const std::string text(1 << 20, 't');
    const plist::Value shared(plist::Array(40, plist::Value(text)));
    const plist::Data bytes = plist::writeBinaryPropertyList(shared);
    EXPECT_LT(bytes.size(), std::size_t{(1 << 20) + 1024});
    const plist::Value read = plist::readBinaryPropertyList(bytes);
    EXPECT_EQ(read, shared);
    // Equal storage means that the elements are one object in memory, not 40 equal copies of the
    // text.
    for (const plist::Value& element : read.asArray())
        EXPECT_EQ(element.storage(), read.asArray().front().storage());

    // Each turn puts the tree so far twice into a new array. After 40 turns there are 2^40 paths
    // to the leaf but only 41 different objects.
    plist::Value tree = "leaf";
    for (int i = 0; i < 40; ++i)
        tree = plist::Array{tree, tree};
    const plist::Data small = plist::writeBinaryPropertyList(tree);
    EXPECT_LT(small.size(), 1024u);
    try {
        plist::readBinaryPropertyList(small);
        ADD_FAILURE() << "2^40 values read";
    } catch (const plist::ParseError& e) {
        EXPECT_NE(std::string(e.what()).find("expands to more than"), std::string::npos) << e.what();
    }
}

// Objects the tree never reaches are not read, damaged or not, so counting references to find what is
// shared does not refuse a file the tree itself reads.
TEST(BinaryPlist, DamagedObjectsOutsideTheTreeDoNotRefuseIt) {
    const RawPlist raw{{
        {0xA2, 0x01, 0x01},       // 0: the top, an array holding object 1 twice
        {0x51, 'x'},              // 1: "x"
        {0xA3, 0x01, 0x09, 0x01}, // 2: never reached, refers to object 9 of 3
    }};
    // Object 2 cannot be read, as it names an object 9 that does not exist, yet nothing on the way
    // from the top leads to it.
    const plist::Value read = plist::readBinaryPropertyList(raw.assemble());
    EXPECT_EQ(read, (plist::Array{"x", "x"}));
    // Sharing still has to be found here: both elements are object 1 and use the same storage.
    EXPECT_EQ(read.asArray()[0].storage(), read.asArray()[1].storage());
}
