/*
 * Tests keyed archives in both directions: bytes decoded into a Value, and a Value encoded into
 * the table of objects. Input comes from fixture files or from tables built by hand with
 * archiveOf, and expected failures are matched by a piece of the error text that errorOf returns.
 * A Uid is an index into "$objects", so the order of elements in a handmade table is part of the
 * test: inserting one shifts the meaning of every Uid behind it. The later tests use ArchiveReader
 * and ArchiveWriter directly, for unknown classes, moved readers and pieces copied between
 * archives. The tests share only the helpers at the top and keep no state between them.
 */
#include "plist/KeyedArchive.h"

#include "plist/BinaryPlist.h"
#include "plist/KeyedArchiveReader.h"
#include "plist/KeyedArchiveWriter.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using namespace plist;

namespace {

// Reads the whole file as bytes. The check does not stop the test, so a missing file is reported
// by name and then goes on as empty Data, which usually brings a second failure from the parser.
Data fixture(const std::string& name) {
    std::ifstream in(std::string(DORVANE_FIXTURES_DIR) + "/apple-archives/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The result refers into the archive passed in, so callers keep that value in a named variable for
// as long as they use the table.
const Array& objectTable(const Value& archive) {
    return archive.asDictionary().at("$objects").asArray();
}

Value simpleDict() {
    // In the order Apple's archiver met the keys, so that the object tables can be compared as a whole.
    return Dictionary{
        {"Array key", Array{1, 2, 3}}, {"First key", "First value"}, {"Second key", "Second value"}};
}

// Turns the outcome into text that a table of cases can search. The "container: " prefix tells a
// failure of the property list layer from one of the archive layer. Success gives "no error",
// which holds none of the expected pieces, so a wrongly accepted input fails with a readable
// message. Exceptions of other types pass through and fail the test.
std::string errorOf(std::span<const std::uint8_t> bytes) {
    try {
        keyedUnarchive(bytes);
    } catch (const ArchiveError& e) {
        return e.what();
    } catch (const ParseError& e) {
        return std::string("container: ") + e.what();
    }
    return "no error";
}

// The default top makes object 1 the root, so tables start with "$null" at index 0 and put the
// object under test right behind it. Nothing is checked here, because many callers want a
// malformed archive.
Dictionary archiveOf(Array objects, Value top = Dictionary{{"root", Uid{1}}}) {
    return Dictionary{
        {"$version", 100000}, {"$archiver", "NSKeyedArchiver"}, {"$top", top}, {"$objects", objects}};
}

// A class descriptor lists the class itself first and its ancestors after it. It has to stand in
// the table at the index that the objects' "$class" names.
Value arrayClass() {
    return Dictionary{{"$classes", Array{"NSArray", "NSObject"}}, {"$classname", "NSArray"}};
}

} // namespace

TEST(KeyedArchive, DecodesApplesArchivesOfStandardObjects) {
    struct Case {
        const char* file;
        Value expected;
    } cases[] = {
        {"plainString.plist", "Some string!"},
        {"nsData.plist", Data{'S', 'o', 'm', 'e', ' ', 'd', 'a', 't', 'a', '!'}},
        {"simpleArray.plist", Array{"value1", "value2", Array{"innerValue3", "innerValue4"}}},
        {"simpleDict.plist", simpleDict()},
    };
    for (const auto& c : cases) {
        Data bytes = fixture(c.file);
        EXPECT_EQ(keyedUnarchive(bytes), c.expected) << c.file;
    }
}

// A check of what each element is reads data as empty: the same shapes, none of the bytes.
TEST(KeyedArchive, ShapesAreTheValuesWithEveryDataEmpty) {
    const Data bytes = fixture("nsData.plist");
    // The buffer is a named variable that lives as long as the reader, since a view is not handed
    // bytes of its own.
    const auto reader = ArchiveReader::view(bytes);
    EXPECT_EQ(reader.decodeStandardShapes(reader.root()), Value(Data{}));
    // This has to follow the shapes call on the same reader: in the other order it could not show
    // that the full bytes come back afterwards.
    EXPECT_EQ(reader.decodeStandard(reader.root()),
              Value(Data{'S', 'o', 'm', 'e', ' ', 'd', 'a', 't', 'a', '!'}))
        << "the flag does not outlive the call";
    const Data dict = fixture("simpleDict.plist");
    // This value holds no data at all, so its shape must equal the complete value.
    const auto other = ArchiveReader::view(dict);
    EXPECT_EQ(other.decodeStandardShapes(other.root()), simpleDict());
}

// keyedUnarchive turns only standard classes into values. For the others the error must name the
// class that was met, which is why the expected pieces contain it.
TEST(KeyedArchive, RefusesCyclesAndClassesNotAskedFor) {
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {
        {"circularReference.plist", "cycle"},
        {"note.plist", "class Note"},
        {"NSAffineTransform.plist", "class NSAffineTransform"},
        {"NSMutableAttributedString.plist", "class NSMutableAttributedString"},
    };
    for (const auto& c : cases) {
        Data bytes = fixture(c.file);
        // The second call to errorOf runs only when the check fails, to build the message.
        EXPECT_NE(errorOf(bytes).find(c.error), std::string::npos) << c.file << ": " << errorOf(bytes);
    }
}

// Other archivers put a reference where Apple's puts a value inline: to an inline value of the table,
// or to a standard object of the same kind, perhaps through another one.
TEST(KeyedArchive, FollowsReferencesWhereOtherArchiversPutAValueInline) {
    // The mutable classes stand first here, yet the cases expect ordinary strings and data:
    // mutability leaves no trace in the decoded Value.
    Value stringClass = Dictionary{{"$classes", Array{"NSMutableString", "NSString", "NSObject"}},
                                   {"$classname", "NSMutableString"}};
    Value dataClass = Dictionary{{"$classes", Array{"NSMutableData", "NSData", "NSObject"}},
                                 {"$classname", "NSMutableData"}};
    Value dateClass = Dictionary{{"$classes", Array{"NSDate", "NSObject"}}, {"$classname", "NSDate"}};
    // In "NS.data to a data object" the root's NS.data is Uid 2, another data object, whose own
    // NS.data is Uid 4, the inline byte 9; the result is Data{9}, so two references were followed.
    // In "NS.bytes to a data object" the bytes 'o', 'k' come from object 3 and end up as the
    // string "ok", because the class of the root decides the result.
    struct Case {
        const char* name;
        Array objects;
        Value expected;
    } cases[] = {
        {"NS.data to inline data",
         {"$null", Dictionary{{"$class", Uid{3}}, {"NS.data", Uid{2}}}, Data{1, 2, 3}, dataClass},
         Data{1, 2, 3}},
        {"NS.data to a data object",
         {"$null", Dictionary{{"$class", Uid{3}}, {"NS.data", Uid{2}}},
          Dictionary{{"$class", Uid{3}}, {"NS.data", Uid{4}}}, dataClass, Data{9}},
         Data{9}},
        {"NS.string to an inline string",
         {"$null", Dictionary{{"$class", Uid{3}}, {"NS.string", Uid{2}}}, "caf\xC3\xA9", stringClass},
         "caf\xC3\xA9"},
        {"NS.bytes to a data object",
         {"$null", Dictionary{{"$class", Uid{2}}, {"NS.bytes", Uid{3}}}, stringClass,
          Dictionary{{"$class", Uid{4}}, {"NS.data", Data{'o', 'k'}}}, dataClass},
         "ok"},
        {"NS.time to an inline number",
         {"$null", Dictionary{{"$class", Uid{3}}, {"NS.time", Uid{2}}}, 86400.5, dateClass},
         Date{86400.5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyedUnarchive(writeBinaryPropertyList(archiveOf(c.objects))), c.expected) << c.name;

    // A whole reminder file written that way (made by tests/fixtures/keyed-archives/make_fixtures.py).
    std::ifstream in(std::string(DORVANE_FIXTURES_DIR) + "/keyed-archives/references.dorvane",
                     std::ios::binary);
    Value file = keyedUnarchive(Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    const Dictionary& dict = file.asDictionary();
    // Counting the keys catches one that is added or dropped, which the lookups below would miss.
    // Change it together with the script that makes the file.
    EXPECT_EQ(dict.size(), 16u);
    EXPECT_EQ(dict.at("importedUIDs"), Value(Array{"", "event-42@calendar"}));
    EXPECT_EQ(dict.at("reminderQueue"), Value(Array{Date{710000000.0}, Date{710000060.25}}));
    EXPECT_EQ(dict.at("reminderDescriptions"),
              Value(Array{"Water the plants", "Caf\xC3\xA9 at 10 \xE2\x98\x95"}));
    EXPECT_EQ(dict.at("reminderRTFs"), Value(Array{Data{}, Data{'o', 'p', 'a', 'q', 'u', 'e', ' ', 'r', 'i',
                                                                'c', 'h', ' ', 't', 'e', 'x', 't'}}));
    EXPECT_EQ(dict.at("reminderTasks").asArray()[1],
              Value(Dictionary{{"type", 0}, {"path", "https://example.org/"}}));
    EXPECT_EQ(dict.at("reminderExtras").asArray()[1].asDictionary().at("times"), Value(Array{9, 0, 17, 30}));
}

TEST(KeyedArchive, RefusesReferencesThatLeadNowhereSound) {
    Value dataClass = Dictionary{{"$classes", Array{"NSData", "NSObject"}}, {"$classname", "NSData"}};
    Value dateClass = Dictionary{{"$classes", Array{"NSDate", "NSObject"}}, {"$classname", "NSDate"}};
    // Each data object refers to the next one: longer than any nesting we accept.
    Array chain{"$null"};
    // Objects 1 to 300 each point to the next, so object 300 reaches the inline data at 301 and
    // the class lands at 302. The Uid of the class is therefore the loop's limit plus 2. No object
    // repeats, so only a depth limit can refuse this chain, not the check for cycles.
    for (std::uint64_t i = 1; i <= 300; ++i)
        chain.push_back(Dictionary{{"$class", Uid{302}}, {"NS.data", Uid{i + 1}}});
    chain.push_back(Data{1});
    chain.push_back(dataClass);
    // A reference may lead to the kind of value the field needs and nothing else. "$null" at index
    // 0 is refused with the same message as any other string, and a date object is refused for
    // NS.time although a data object is accepted for NS.data. The array case also pins down that
    // the message gives the index and class of the wrong target.
    struct Case {
        const char* name;
        Array objects;
        const char* error;
    } cases[] = {
        {"itself", {"$null", Dictionary{{"$class", Uid{2}}, {"NS.data", Uid{1}}}, dataClass}, "cycle"},
        {"a loop of two",
         {"$null", Dictionary{{"$class", Uid{3}}, {"NS.data", Uid{2}}},
          Dictionary{{"$class", Uid{3}}, {"NS.data", Uid{1}}}, dataClass},
         "cycle"},
        {"a long chain", chain, "nested"},
        {"an array",
         {"$null", Dictionary{{"$class", Uid{2}}, {"NS.data", Uid{3}}}, dataClass,
          Dictionary{{"$class", Uid{4}}, {"NS.objects", Array{}}}, arrayClass()},
         "refers to object 3 (NSArray)"},
        {"a string",
         {"$null", Dictionary{{"$class", Uid{2}}, {"NS.data", Uid{3}}}, dataClass, "text"},
         "has no NS.data"},
        {"$null",
         {"$null", Dictionary{{"$class", Uid{2}}, {"NS.data", Uid{0}}}, dataClass},
         "has no NS.data"},
        {"out of range",
         {"$null", Dictionary{{"$class", Uid{2}}, {"NS.data", Uid{9}}}, dataClass},
         "out of range"},
        {"a date object for a time",
         {"$null", Dictionary{{"$class", Uid{2}}, {"NS.time", Uid{3}}}, dateClass,
          Dictionary{{"$class", Uid{2}}, {"NS.time", 1.0}}},
         "holds no such value"},
    };
    for (const auto& c : cases) {
        std::string error = errorOf(writeBinaryPropertyList(archiveOf(c.objects)));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(KeyedArchive, WritesTheObjectTableApplesArchiverWrites) {
    for (const auto& [file, value] :
         {std::pair<const char*, Value>{"simpleDict.plist", simpleDict()},
          {"simpleArray.plist", Array{"value1", "value2", Array{"innerValue3", "innerValue4"}}}}) {
        // By default the writer names the mutable container classes, and the descriptors would
        // then differ from those in Apple's files.
        ArchiveWriter writer({.mutableContainers = false});
        Uid root = writer.encode(value);
        // Finishing comes after encoding because it needs the root's Uid, which goes into "$top".
        Value ours = writer.finishValue(root);
        Value apples = readBinaryPropertyList(fixture(file));
        // References are indexes, so comparing whole tables checks the order in which objects were
        // numbered as well as their contents.
        EXPECT_EQ(objectTable(ours), objectTable(apples)) << file;
        EXPECT_EQ(ours.asDictionary().at("$top"), apples.asDictionary().at("$top")) << file;
    }
}

TEST(KeyedArchive, WritesMutableContainersDatesAsObjectsAndEqualStringsOnce) {
    Value value = Dictionary{{"when", Array{Date{86400.5}, "same", "same"}}};
    Value archive = readBinaryPropertyList(keyedArchive(value));
    const Dictionary& top = archive.asDictionary();
    EXPECT_EQ(top.at("$archiver"), Value("NSKeyedArchiver"));
    EXPECT_EQ(top.at("$version").asInteger(), 100000);
    // The size is asserted, not just expected, because the checks below index up to 8.
    const Array& table = objectTable(archive);
    // $null, dict, key, array, date, NSDate class, "same", array class, dict class
    ASSERT_EQ(table.size(), 9u);
    EXPECT_EQ(table[0], Value("$null"));
    // A container's descriptor enters the table after its contents. The outer dictionary is object
    // 1 but its class comes last, at 8, behind the array's class at 7.
    EXPECT_EQ(table[1].asDictionary().at("$class"), Value(Uid{8}));
    // Both "same" elements refer to the one string at index 6; the date before them took 4 and its
    // class 5.
    EXPECT_EQ(table[3].asDictionary().at("NS.objects"), Value(Array{Uid{4}, Uid{6}, Uid{6}}));
    EXPECT_EQ(table[4].asDictionary().at("NS.time").asReal(), 86400.5);
    EXPECT_EQ(table[5],
              Value(Dictionary{{"$classes", Array{"NSDate", "NSObject"}}, {"$classname", "NSDate"}}));
    EXPECT_EQ(table[7].asDictionary().at("$classes"), Value(Array{"NSMutableArray", "NSArray", "NSObject"}));
    EXPECT_EQ(table[8].asDictionary().at("$classes"),
              Value(Array{"NSMutableDictionary", "NSDictionary", "NSObject"}));
}

TEST(KeyedArchive, RoundTripsStandardValues) {
    // Chosen for the edges: an integer too large for 32 bits, a negative time, bytes 0 and 255,
    // text outside ASCII, empty values of each container kind, a null inside an array, and a
    // string used both as key and as value.
    const Value cases[] = {
        "",
        "héllo wörld \xF0\x9F\x98\x80",
        std::int64_t{-9'000'000'000'000},
        2.5,
        true,
        Date{-63114076800.0},
        Data{0, 1, 2, 255},
        Data{},
        Array{},
        Dictionary{},
        Array{Value(), 1, true, "x", Array{Array{}}},
        Dictionary{{"days", Array{true, false, true}}, {"times", Array{0, 0, 23, 59}}, {"nil", "nil"}},
    };
    for (const Value& value : cases) {
        Value back = keyedUnarchive(keyedArchive(value));
        EXPECT_EQ(back, value);
        // This sees only the kind of the outermost value; elements inside an array need the
        // separate check below.
        EXPECT_EQ(back.type(), value.type());
    }
    // Booleans and integers compare equal, so check that each keeps its kind.
    Value back = keyedUnarchive(keyedArchive(Array{true, 1}));
    EXPECT_TRUE(back.asArray()[0].isBoolean());
    EXPECT_TRUE(back.asArray()[1].isInteger());
}

TEST(KeyedArchive, RefusesMalformedTables) {
    Array deep{"$null"};
    for (std::uint64_t i = 1; i <= 400; ++i)
        deep.push_back(Dictionary{{"$class", Uid{401}}, {"NS.objects", Array{Uid{i + 1}}}});
    // Overwrites object 400, whose reference would have led to the class at 401. What remains is
    // 399 arrays, one inside the other, around a string. Assigning instead of appending is what
    // keeps the class at index 401.
    deep.back() = "bottom";
    deep.push_back(arrayClass());
    Array doubling{"$null"};
    // Each of the 60 arrays holds the next one twice, so a table of 63 entries would unfold into
    // 2^60 leaves. The depth of 60 must stay below the nesting limit, or the case would fail with
    // "nested" instead of "expands".
    for (std::uint64_t i = 1; i <= 60; ++i)
        doubling.push_back(Dictionary{{"$class", Uid{62}}, {"NS.objects", Array{Uid{i + 1}, Uid{i + 1}}}});
    doubling.push_back("leaf");
    doubling.push_back(arrayClass());
    // The class is fixed at Uid 3, so the dictionary has to be object 1, with exactly one other
    // object between it and the descriptor.
    auto dict = [](Array keys, Array values) {
        return Dictionary{{"$class", Uid{3}}, {"NS.keys", keys}, {"NS.objects", values}};
    };
    Value dictClass =
        Dictionary{{"$classes", Array{"NSDictionary", "NSObject"}}, {"$classname", "NSDictionary"}};
    // Some cases differ from a good archive by very little. "$class not a UID" has the plain
    // integer 2 where index 2 does hold a descriptor, so only the type of the field is wrong.
    // "root out of range" has a table of one entry while the default root is Uid 1.
    struct Case {
        const char* name;
        Value container;
        const char* error;
    } cases[] = {
        {"not a dictionary", Array{1}, "not a dictionary"},
        {"no $archiver", Dictionary{{"$top", Dictionary{}}, {"$objects", Array{}}}, "$archiver"},
        {"no $top", Dictionary{{"$archiver", "NSKeyedArchiver"}, {"$objects", Array{"$null"}}}, "$top"},
        {"no root", archiveOf({"$null", "x"}, Dictionary{{"other", Uid{1}}}), "no root"},
        {"no $objects", Dictionary{{"$archiver", "NSKeyedArchiver"}, {"$top", Dictionary{{"root", Uid{1}}}}},
         "$objects"},
        {"root out of range", archiveOf({"$null"}), "out of range"},
        {"object without $class", archiveOf({"$null", Dictionary{{"NS.objects", Array{}}}}), "no $class"},
        {"$class out of range", archiveOf({"$null", Dictionary{{"$class", Uid{9}}}}), "out of range"},
        {"$class not a UID", archiveOf({"$null", Dictionary{{"$class", 2}}, arrayClass()}), "reference"},
        {"descriptor without $classname",
         archiveOf({"$null", Dictionary{{"$class", Uid{2}}}, Dictionary{{"$classes", Array{"NSArray"}}}}),
         "no $classname"},
        {"element out of range",
         archiveOf({"$null", Dictionary{{"$class", Uid{2}}, {"NS.objects", Array{Uid{7}}}}, arrayClass()}),
         "out of range"},
        {"keys and objects differ", archiveOf({"$null", dict({Uid{2}}, {}), "k", dictClass}), "1 keys but 0"},
        {"key not a string", archiveOf({"$null", dict({Uid{2}}, {Uid{2}}), 5, dictClass}), "not a string"},
        {"bare array object", archiveOf({"$null", Array{}}), "not an archived object"},
        {"descriptor as object", archiveOf({"$null", arrayClass()}), "class descriptor"},
        {"date without time",
         archiveOf({"$null", Dictionary{{"$class", Uid{2}}},
                    Dictionary{{"$classes", Array{"NSDate", "NSObject"}}, {"$classname", "NSDate"}}}),
         "NS.time"},
        {"date of NaN",
         archiveOf({"$null", Dictionary{{"$class", Uid{2}}, {"NS.time", std::nan("")}},
                    Dictionary{{"$classes", Array{"NSDate", "NSObject"}}, {"$classname", "NSDate"}}}),
         "object 1 (NSDate) is a date outside the calendar's range"},
        {"date beyond the calendar",
         archiveOf({"$null", Dictionary{{"$class", Uid{2}}, {"NS.time", 1e300}},
                    Dictionary{{"$classes", Array{"NSDate", "NSObject"}}, {"$classname", "NSDate"}}}),
         "outside the calendar's range"},
        {"deep nesting", archiveOf(deep), "nested"},
        {"exponential sharing", archiveOf(doubling), "expands"},
    };
    for (const auto& c : cases) {
        // These are all valid property lists, so writing them succeeds and the refusal comes from
        // reading them as archives.
        Data bytes = writeBinaryPropertyList(c.container);
        std::string error = errorOf(bytes);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(KeyedArchiveReader, ShowsObjectsOfUnknownClassesWithTheirFields) {
    ArchiveReader reader(fixture("note.plist"));
    // Unlike keyedUnarchive, which refuses this same file, decodeAny gives an object of an unknown
    // class as a dictionary of its fields, with the class name under "$class".
    Value note = reader.decodeAny(reader.root());
    EXPECT_EQ(note, Value(Dictionary{{"$class", "Note"},
                                     {"array", Array{"Hello, World!", 42, true}},
                                     {"author", "Michael Wright"},
                                     {"date", 2025},
                                     {"published", true},
                                     {"title", "Some cool title"}}));
}

// Readers made each way, moved (into a vector that then grows) and read on; what they handed out
// before the move stays valid.
TEST(KeyedArchiveReader, AMovedReaderReadsOn) {
    const Value expected =
        Dictionary{{"$class", "Note"},           {"array", Array{"Hello, World!", 42, true}},
                   {"author", "Michael Wright"}, {"date", 2025},
                   {"published", true},          {"title", "Some cool title"}};
    // Declared before the readers, so it is destroyed after them; the reader made with view
    // depends on that.
    const Data kept = fixture("note.plist");
    std::vector<ArchiveReader> readers;
    // These point at values held by the readers, so they stay good only if moving a reader leaves
    // its decoded objects where they are.
    std::vector<const Value*> titles;
    // The address is taken before the reader is moved into the vector, so each pointer has to
    // survive at least that move. A failed assertion leaves only this lambda, not the test.
    auto add = [&](ArchiveReader reader) {
        const std::optional<Uid> title = reader.refField(reader.root(), "title");
        ASSERT_TRUE(title);
        titles.push_back(&reader.object(*title));
        readers.push_back(std::move(reader));
    };
    add(ArchiveReader(fixture("note.plist"))); // its own copy of bytes that are gone now
    add(ArchiveReader::view(kept));
    add(ArchiveReader::fromPropertyList(readBinaryPropertyList(kept)));
    // Four times the current capacity is more than the vector has, so it must allocate anew and
    // move its elements.
    readers.reserve(readers.capacity() * 4); // moves every reader again
    for (std::size_t i = 0; i < readers.size(); ++i) {
        SCOPED_TRACE(i);
        const ArchiveReader& reader = readers[i];
        EXPECT_EQ(*titles[i], Value(std::string("Some cool title")));
        // Compares addresses, not contents: an equal copy made after the move would not do.
        EXPECT_EQ(&reader.object(*reader.refField(reader.root(), "title")), titles[i]);
        EXPECT_EQ(reader.classNameOf(reader.root()), "Note");
        EXPECT_EQ(reader.decodeAny(reader.root()), expected);
        // Fetched before the move below, because a reader that has been moved from cannot be asked
        // for its root.
        const Uid root = reader.root();
        // Moves out of the vector's element, so this has to stay the last use of the reader in the
        // loop body.
        EXPECT_EQ(ArchiveReader(std::move(readers[i])).decodeAny(root), expected);
    }
}

TEST(KeyedArchiveReader, ExtractedPiecesSurviveBeingWrittenIntoAnotherArchive) {
    for (const char* file :
         {"NSAffineTransform.plist", "circularReference.plist", "NSMutableAttributedString.plist"}) {
        ArchiveReader original(fixture(file));
        ArchivedObject piece = original.extract(original.root());
        ArchiveWriter writer;
        // Encoded first so that the low indexes are taken: the imported objects get other numbers
        // than in their source, and their references must be rewritten to match.
        Uid shared = writer.encode("shared");
        Uid copied = writer.import(piece);
        // Reserving gives the root its Uid before it has any fields; setObject then fills that
        // entry.
        Uid root = writer.reserve();
        writer.setObject(root, {{"a", shared}, {"b", copied}}, {"Holder", "NSObject"});
        ArchiveReader again(writer.finish(root));
        auto b = again.refField(again.root(), "b");
        ASSERT_TRUE(b) << file;
        // The piece now sits at other indexes inside a larger table, so equality holds only if an
        // extracted piece does not depend on its place of origin. The circular file shows that
        // extracting and importing come to an end on a cycle, which decoding to a Value refuses.
        EXPECT_EQ(again.extract(*b), piece) << file;
    }
}

TEST(KeyedArchiveReader, ClassDescriptorsHoldingReferencesAreCopiedNotShared) {
    // Found by fuzzing: a descriptor is shared with ours only when it is a plain list of names.
    Value odd = archiveOf({"$null", Dictionary{{"$class", Uid{2}}, {"x", 1}},
                           Dictionary{{"$classname", "NSArray"}, {"$classes", Array{"NSArray", Uid{3}}}},
                           "referenced"});
    auto original = ArchiveReader::fromPropertyList(odd);
    ArchivedObject piece = original.extract(original.root());
    ArchiveWriter writer;
    // Fills the table before the import, so the reference inside the descriptor, Uid 3 in the
    // source, would lead to an unrelated object if it were copied unchanged.
    Uid first = writer.encode(Array{"shift", "the", "numbers"});
    Uid copied = writer.import(piece);
    (void)first;
    // The copied object itself becomes the root, so extracting from the root gives back just the
    // imported piece and leaves out the array encoded before it.
    auto again = ArchiveReader::fromPropertyList(writer.finishValue(copied));
    EXPECT_EQ(again.extract(again.root()), piece);
}
