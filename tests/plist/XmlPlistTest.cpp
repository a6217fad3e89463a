/*
 * Checks XML property lists by writing values to text, reading the text back and comparing value
 * and type, then by feeding the reader text it must refuse. The helpers supply the input: one
 * wraps a fragment in the XML header and plist element, the other presents any string as the byte
 * span the readers take. Further tests pin down key order, the full unsigned integer range and the
 * memory budget. The last test goes through the general reader, which has to recognise binary and
 * XML input from the bytes alone.
 */
#include "plist/XmlPlist.h"

#include "plist/PropertyList.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace plist;

namespace {

// The span points into the caller's string and copies nothing, so the string must outlive its use.
// A temporary works inside one call because it lives until the full expression ends.
std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const char* const kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

// The parentheses matter: the literal joins body first and gives a std::string. Without them two
// character pointers would be added, which does not compile.
std::string document(const std::string& body) {
    return kHeader + ("<plist version=\"1.0\">" + body + "</plist>");
}

} // namespace

// XML has no null, and its dates keep whole seconds; everything else must come back as it was.
TEST(XmlPlist, RoundTripsEveryTypeXmlCanHold) {
    const Value values[] = {
        Value(false),
        Value(true),
        Value(0),
        Value(255),
        Value(65536),
        Value(4294967296LL),
        Value(-1),
        Value(static_cast<long long>(std::numeric_limits<std::int64_t>::max())),
        Value(static_cast<long long>(std::numeric_limits<std::int64_t>::min())),
        Value(-0.5),
        Value(3.141592653589793),
        Value(Date{0}),
        Value(Date{-63114076800.0}),
        Value(Date{726842096}),
        Value(""),
        Value("escapes <&> \" ' stay text"),
        Value("Zoë and emoji 🎉"),
        Value(Data{}),
        Value(Data{0, 1, 2, 255, 128}),
        Value(Uid{300}),
        Value(Array{}),
        Value(Dictionary{}),
        Value(Dictionary{{"b", 1}, {"a", Array{"x", Dictionary{{"deep", Data{9}}}}}}),
    };
    for (const Value& v : values) {
        const std::string xml = writeXmlPropertyList(v);
        EXPECT_NE(xml.find("<plist"), std::string::npos);
        const Value back = readXmlPropertyList(bytesOf(xml));
        EXPECT_EQ(back, v) << xml;
        // Equality alone is too weak here, since numbers compare by value across kinds: true read
        // back as the integer 1 would still equal true.
        EXPECT_EQ(back.type(), v.type()) << xml;
    }
}

TEST(XmlPlist, KeepsDictionaryOrderAndRefusesNull) {
    const Value dict(Dictionary{{"zebra", 1}, {"apple", 2}, {"mango", 3}});
    const std::string xml = writeXmlPropertyList(dict);
    // A missing key makes find return npos, the largest position. A lost "apple" would pass this
    // line but fail the next, and a lost "mango" fails the size check below.
    EXPECT_LT(xml.find("<key>zebra"), xml.find("<key>apple"));
    EXPECT_LT(xml.find("<key>apple"), xml.find("<key>mango"));
    const Value read = readXmlPropertyList(bytesOf(xml));
    const auto& back = read.asDictionary().entries();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].first, "zebra");
    // The null sits inside an array, so the writer has to refuse it at depth and not just as the
    // root.
    EXPECT_THROW(writeXmlPropertyList(Value(Array{1, Value()})), TypeError);
}

TEST(XmlPlist, RejectsMalformedDocuments) {
    // None of these arrays is closed, so document() puts its closing plist tag after 5000 open
    // levels.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<array>";
    const std::string cases[] = {
        "",
        "   \n",
        "not xml at all",
        document("<dict><key>a</key>"),
        document("<array><integer>1</integer>"),
        document(deep),
    };
    for (const std::string& xml : cases)
        EXPECT_THROW(readXmlPropertyList(bytesOf(xml)), ParseError) << xml.substr(0, 200);
}

// A Mac writes unsigned values above the signed range; they come back as they were.
TEST(XmlPlist, ReadsAndWritesUnsignedIntegersAboveTheSignedRange) {
    const Value read =
        readXmlPropertyList(bytesOf(document("<array><integer>18446744073709551615</integer>"
                                             "<integer>-9223372036854775808</integer></array>")));
    ASSERT_TRUE(read.asArray()[0].isLargeUnsigned());
    EXPECT_EQ(read.asArray()[0].asUnsigned(), 18446744073709551615ULL);
    EXPECT_EQ(read.asArray()[1], Value(INT64_MIN));
    const std::string written = writeXmlPropertyList(read);
    // The text is checked as well as the round trip, because a large unsigned value also equals
    // the real of the same value.
    EXPECT_NE(written.find("<integer>18446744073709551615</integer>"), std::string::npos) << written;
    EXPECT_EQ(readXmlPropertyList(bytesOf(written)), read);
}

// libplist's tree weighs many times the text; a document that could not be read within the budget is
// refused before it is parsed.
TEST(XmlPlist, RefusesDocumentsBeyondTheMemoryBudget) {
    std::string wide = "<array>";
    for (int i = 0; i < 20000; ++i)
        wide += "<true/>";
    wide += "</array>";
    const std::string xml = document(wide);
    // The default budget accepts this text, which proves it well formed. It is about 140 KB, far
    // below the 1 MB given next, so the refusal there comes from the expected size of the tree,
    // not of the text.
    EXPECT_EQ(readXmlPropertyList(bytesOf(xml)).asArray().size(), 20000u);
    try {
        readXmlPropertyList(bytesOf(xml), {.budget = 1 << 20});
        FAIL() << "no error";
    } catch (const ParseError& e) {
        EXPECT_NE(std::string(e.what()).find("would take more memory than the size limit of 1 MB"),
                  std::string::npos)
            << e.what();
    }
}

TEST(PropertyList, ChoosesTheFormatByContent) {
    const Value v(Dictionary{{"key", "value"}, {"n", 42}});
    const Data binary = writeBinaryPropertyList(v);
    EXPECT_EQ(readPropertyList({binary.data(), binary.size()}), v);
    EXPECT_EQ(readPropertyList(bytesOf(writeXmlPropertyList(v))), v);
    EXPECT_EQ(readPropertyList(bytesOf(document("<string>hi</string>"))), Value("hi"));

    // The message shows that the "bplist" prefix alone sends the input to the binary reader, which
    // then rejects the version.
    const std::string newerBinary = "bplist15" + std::string(40, '\0');
    try {
        readPropertyList(bytesOf(newerBinary));
        ADD_FAILURE() << "no error";
    } catch (const ParseError& e) {
        EXPECT_NE(std::string(e.what()).find("unsupported version"), std::string::npos) << e.what();
    }
    // Twenty bytes keep the 8-byte binary header but lose the 32-byte trailer at the end, so the
    // format is recognised and the read still fails.
    Data truncated(binary.begin(), binary.begin() + 20);
    EXPECT_THROW(readPropertyList({truncated.data(), truncated.size()}), ParseError);
    EXPECT_THROW(readPropertyList(bytesOf("{ not: a plist }")), ParseError);
}
