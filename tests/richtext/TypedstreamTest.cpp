/*
 * Checks the typedstream reader below the level of attributed strings: header, type strings,
 * numbers, shared strings, and the table of objects and classes. Decoding gives a list of
 * top-level groups, each with one value for each item in its type string. Well-formed input comes
 * from the test writer, while the table of malformed cases spells out bytes after a header, so
 * that a single fault can be placed exactly. Errors are expected as exceptions with a one-line
 * message.
 */
#include "richtext/Typedstream.h"

#include "TypedstreamTestWriter.h"

#include <gtest/gtest.h>

using namespace richtext::typedstream;
using typedstream_test::Writer;

namespace {

// A writer that was given nothing yields just the header.
std::vector<std::uint8_t> header(bool big = false) {
    return Writer(big).bytes();
}

std::vector<std::uint8_t> withHeader(std::initializer_list<std::uint8_t> body, bool big = false) {
    auto out = header(big);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A line break in the message is a failure too, because the conversion puts these messages into
// log lines.
void expectError(const std::vector<std::uint8_t>& bytes, const std::string& fragment) {
    try {
        decode(bytes);
        ADD_FAILURE() << "no error; expected one containing \"" << fragment << "\"";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
}

} // namespace

TEST(Typedstream, ReadsTheHeaderInBothByteOrders) {
    for (bool big : {false, true}) {
        Writer w(big);
        w.type("s");
        w.integer(-300);
        Stream s = decode(w.bytes());
        EXPECT_EQ(s.bigEndian, big);
        EXPECT_EQ(s.streamerVersion, 4);
        EXPECT_EQ(s.systemVersion, 1000);
        ASSERT_EQ(s.top.size(), 1u);
        // -300 does not fit in one byte, so the order of its bytes matters, and both streams must
        // still give the same value.
        EXPECT_EQ(s.top[0].values[0].integer, -300);
    }
    EXPECT_TRUE(looksLikeTypedstream(header(false)));
    EXPECT_TRUE(looksLikeTypedstream(header(true)));
    // These are the opening letters of a binary property list, which must not be taken for a
    // typedstream.
    EXPECT_FALSE(looksLikeTypedstream(std::vector<std::uint8_t>{'b', 'p', 'l', 'i', 's', 't'}));
}

TEST(Typedstream, ReadsNumbersOfEveryWidthAndKind) {
    struct Case {
        const char* type;
        std::int64_t value;
    };
    // Values sit at the edges of the encodings: 127 and 128 around a signed byte, -32768 and 65535
    // at the limits of 16 bits, 65536 just past them. Byte 0x92 is -110 when signed and is also
    // where reference numbers begin, so -110 and -111 lie on either side of that edge.
    const Case cases[] = {{"c", -5},        {"C", 127},        {"i", -110},    {"i", -111},
                          {"i", 128},       {"s", -32768},     {"I", 65535},   {"i", 65536},
                          {"i", INT32_MIN}, {"I", UINT32_MAX}, {"q", 1234567}, {"S", 200}};
    for (bool big : {false, true}) {
        Writer w(big);
        for (const Case& c : cases) {
            w.type(c.type);
            // Lower-case codes are the signed types. Upper-case ones go through the unsigned
            // writer, where the cast keeps UINT32_MAX at 4294967295.
            if (c.type[0] >= 'a')
                w.integer(c.value);
            else
                w.unsignedInteger(std::uint64_t(c.value));
        }
        w.type("fdf");
        w.real(1.5f);
        w.realDouble(-2.25);
        w.integer(7); // a whole float may be written as a plain number
        Stream s = decode(w.bytes());
        // Each type string opens a group: one for each number above, plus one for the three reals
        // together.
        ASSERT_EQ(s.top.size(), std::size(cases) + 1);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(s.top[i].values[0].integer, cases[i].value) << cases[i].type << " " << cases[i].value;
        const auto& reals = s.top.back().values;
        EXPECT_EQ(reals[0].real, 1.5);
        EXPECT_EQ(reals[1].real, -2.25);
        EXPECT_EQ(reals[2].real, 7.0);
    }
}

TEST(Typedstream, ReadsStringsArraysStructsAndSharedReferences) {
    Writer w;
    // A "*" string takes part in sharing and a "+" string does not, so only "label" can be
    // referred to later.
    w.type("*+");
    w.shared("label");
    w.unshared("caf\xC3\xA9");
    w.type("*");
    w.shared("label"); // a reference to the shared string
    // An array of characters comes back as one Bytes value, not as four elements. The explicit
    // length of 4 keeps the zero byte and the "d" behind it; without it the string would stop at
    // "ab".
    w.type("[4c]");
    for (char c : std::string("ab\0d", 4))
        w.byte(std::uint8_t(c));
    // One group with two values: the struct takes 3 and 4, the array -1 and 2.
    w.type("{_NSRange=II}[2s]");
    w.integer(3);
    w.integer(4);
    w.integer(-1);
    w.integer(2);
    Stream s = decode(w.bytes());
    ASSERT_EQ(s.top.size(), 4u);
    EXPECT_EQ(s.top[0].values[0].bytes, "label");
    EXPECT_EQ(s.top[0].values[1].bytes, "caf\xC3\xA9");
    EXPECT_EQ(s.top[1].values[0].bytes, "label");
    EXPECT_EQ(s.top[2].values[0].kind, Value::Kind::Bytes);
    EXPECT_EQ(s.top[2].values[0].bytes, std::string("ab\0d", 4));
    const auto& range = s.top[3].values[0];
    ASSERT_EQ(range.elements.size(), 2u);
    EXPECT_EQ(range.elements[1].integer, 4);
    EXPECT_EQ(s.top[3].values[1].elements[0].integer, -1);
}

TEST(Typedstream, ReadsObjectsWithClassChainsAndReferences) {
    Writer w;
    // The number returned is the one objectRef needs later. Passing true makes the object an
    // NSMutableString.
    std::size_t first = w.string("one", true);
    w.string("two"); // NSString's class is met again: a reference ends its chain
    w.objectRef(first);
    w.type("@");
    w.nil();
    Stream s = decode(w.bytes());
    ASSERT_EQ(s.top.size(), 4u);
    // For an object value, integer holds an index into the stream's table.
    auto one = std::size_t(s.top[0].values[0].integer);
    auto two = std::size_t(s.top[1].values[0].integer);
    EXPECT_EQ(s.classChain(one), (std::vector<std::string_view>{"NSMutableString", "NSString", "NSObject"}));
    EXPECT_EQ(s.classChain(two), (std::vector<std::string_view>{"NSString", "NSObject"}));
    // Objects and classes share the table. An object gets its entry before its class is read, so
    // NSMutableString follows directly at one + 1.
    EXPECT_EQ(std::get<Class>(s.table[one + 1]).version, 1);
    // A reference leads to the existing entry and makes no second object.
    EXPECT_EQ(s.top[2].values[0].integer, std::int64_t(one));
    EXPECT_EQ(s.top[3].values[0].kind, Value::Kind::Nil);
    EXPECT_EQ(s.object(s.top[1].values[0]).groups[0].values[0].bytes, "two");
}

TEST(Typedstream, RefusesMalformedInputWithOneLine) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* fragment;
    };
    // Byte 0 holds the streamer version, and index 3 lies inside the signature text.
    std::vector<std::uint8_t> badVersion = header();
    badVersion[0] = 9;
    std::vector<std::uint8_t> badSignature = header();
    badSignature[3] = 'X';
    // In these bytes 0x84 starts something new, 0x85 is nil, 0x86 ends an object, and references
    // count up from 0x92, so 0x9A is string 8. 0x82 announces a four-byte integer, here 0x7FFFFFFF
    // in little-endian order, and 0xF0 is -16 as a signed byte. In "class refers to a non-class",
    // 0x92 is object 0, the very object being read, since it is numbered before its class.
    const Case cases[] = {
        {"empty", {}, "ends early"},
        {"bad version", badVersion, "streamer version"},
        {"bad signature", badSignature, "signature"},
        {"string reference out of range", withHeader({0x9A}), "refers to string 8 of 0"},
        {"nil type", withHeader({0x85}), "without a type"},
        {"object reference out of range", withHeader({0x84, 0x01, '@', 0x95}), "refers to object 3 of 0"},
        {"absurd length", withHeader({0x84, 0x82, 0xFF, 0xFF, 0xFF, 0x7F, 'i'}), "past the end"},
        {"negative length", withHeader({0x84, 0xF0, 'i'}), "length of -16"},
        {"absurd array", withHeader({0x84, 0x0B, '[', '9', '9', '9', '9', '9', '9', '9', '9', 'i', ']'}),
         "past the end"},
        {"array too long to count",
         withHeader({0x84, 0x0D, '[', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', 'i', ']'}),
         "array too long"},
        {"unsupported type", withHeader({0x84, 0x02, '^', 'i', 0x00}), "unsupported type '^'"},
        {"empty struct", withHeader({0x84, 0x04, '{', 'a', '=', '}'}), "struct without fields"},
        {"tag for a number", withHeader({0x84, 0x01, 'i', 0x86}), "found tag 134"},
        {"class refers to a non-class", withHeader({0x84, 0x01, '@', 0x84, 0x92}), "as a class"},
        {"object without class", withHeader({0x84, 0x01, '@', 0x84, 0x85}), "without a class"},
        {"unterminated object",
         withHeader(
             {0x84, 0x01, '@', 0x84, 0x84, 0x84, 0x08, 'N', 'S', 'O', 'b', 'j', 'e', 'c', 't', 0x00, 0x85}),
         "ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectError(c.bytes, c.fragment);
    }
}

TEST(Typedstream, EveryTruncationOfAValidStreamFailsCleanly) {
    Writer w(true);
    w.attributedString("h\xC3\xA9llo", {{1, 5, [&] {
                                             w.dictionary(1, [&] {
                                                 w.string("NSFont");
                                                 w.font("Helvetica", 12);
                                             });
                                         }}});
    auto bytes = w.bytes();
    // Without this check, a stream that was broken from the start would let the cuts below pass.
    ASSERT_NO_THROW(decode(bytes));
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        bool complete = false;
        try {
            decode(cut);
            complete = true; // a cut between top-level groups is a shorter stream
        } catch (const Error&) {
        }
        // A cut right after the header may decode, as a stream without groups. A longer one breaks
        // off within the single top-level object and must throw Error; another exception type
        // would escape the handler and fail the test.
        EXPECT_FALSE(complete && n > header(true).size()) << n;
    }
}

TEST(Typedstream, LimitsNestingAndWhatSharingCanBuild) {
    Writer deep;
    // The 200 objects are opened one inside another and never closed. The depth limit has to act
    // before the reader reaches the end of the data, or the message would be a different one.
    for (int i = 0; i < 200; ++i) {
        deep.type("@");
        deep.newObject({{"NSArray", 0}, {"NSObject", 0}});
    }
    expectError(deep.bytes(), "nests too deeply");

    // Builds a type string of 100 structs, one inside another, around a single "i". No value
    // follows it, so the limit has to act on the type string alone.
    std::string nested;
    for (int i = 0; i < 100; ++i)
        nested += "{a=";
    nested += "i";
    for (int i = 0; i < 100; ++i)
        nested += "}";
    Writer types;
    types.type(nested);
    expectError(types.bytes(), "nests too deeply");

    // A long C string shared many times would copy far more than the input holds.
    Writer sharing;
    // The string is used 2,001 times: 4,000 bytes stored once would become about 8 MB with a copy
    // for each value.
    sharing.type("*");
    sharing.shared(std::string(4000, 'x'));
    for (int i = 0; i < 2000; ++i) {
        sharing.type("*");
        sharing.shared(std::string(4000, 'x'));
    }
    expectError(sharing.bytes(), "more than its size allows");
}
