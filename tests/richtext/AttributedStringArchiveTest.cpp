/*
 * Checks that attributed strings survive the trip into a keyed archive and back, and that damaged
 * archives are refused with a telling message. Input comes from fixture files and from archives
 * put together by hand with ArchiveWriter; decodeAttributedString turns the bytes into text with
 * runs, and encodeAttributedString goes the other way. One test also opens the bytes with
 * ArchiveReader to compare the archived objects directly.
 */
#include "richtext/AttributedStringArchive.h"

#include "plist/BinaryPlist.h"
#include "plist/KeyedArchiveReader.h"
#include "plist/KeyedArchiveWriter.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace richtext;

namespace {

plist::Data fixture(const std::string& name) {
    // Binary mode keeps the bytes unchanged on platforms that translate line ends. The check below
    // does not stop the test, so a missing file goes on as empty data.
    std::ifstream in(std::string(DORVANE_FIXTURES_DIR) + "/apple-archives/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return plist::Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only ParseError is turned into text; another exception type leaves here and fails the test. When
// nothing is thrown, the returned words match none of the expected messages.
std::string errorOf(const plist::Data& bytes) {
    try {
        decodeAttributedString(bytes);
    } catch (const plist::ParseError& e) {
        return e.what();
    }
    return "no error";
}

// An attributed string archive built by hand, with the given NSAttributeInfo bytes and two dictionaries.
plist::Data withInfo(plist::Data info) {
    plist::ArchiveWriter writer;
    // The root's number is reserved first and its object filled in last, since its fields refer to
    // objects that do not exist yet.
    plist::Uid root = writer.reserve();
    plist::Uid string = writer.encode("abcd");
    plist::Uid array = writer.reserve();
    plist::Uid first = writer.reserve();
    // Dictionary 0 has no attributes and dictionary 1 holds the underline. Their order in the
    // array gives the indexes that the info bytes refer to.
    writer.setObject(first, {{"NS.keys", plist::Array{}}, {"NS.objects", plist::Array{}}},
                     {"NSDictionary", "NSObject"});
    plist::Uid second = writer.reserve();
    plist::Uid key = writer.encode("NSUnderline");
    plist::Uid one = writer.encode(1);
    writer.setObject(second, {{"NS.keys", plist::Array{key}}, {"NS.objects", plist::Array{one}}},
                     {"NSDictionary", "NSObject"});
    writer.setObject(array, {{"NS.objects", plist::Array{first, second}}}, {"NSArray", "NSObject"});
    plist::Uid data = writer.encode(info);
    writer.setObject(root, {{"NSString", string}, {"NSAttributes", array}, {"NSAttributeInfo", data}},
                     {"NSAttributedString", "NSObject"});
    return writer.finish(root);
}

} // namespace

TEST(AttributedStringArchive, DecodesApplesAttributedStringWithItsColour) {
    AttributedString text = decodeAttributedString(fixture("NSMutableAttributedString.plist"));
    EXPECT_EQ(text.plainText(), "firstsecondthird");
    ASSERT_EQ(text.runs().size(), 2u);
    // "first" has 5 units; the other 11 form the second run, which has no attributes.
    EXPECT_EQ(text.runs()[0].length, 5u);
    EXPECT_TRUE(text.runs()[1].attributes.empty());
    const Color& red = std::get<Color>(text.attributesAt(0).at(kColorAttribute));
    EXPECT_NEAR(red.red, 0.986, 0.001);
    EXPECT_NEAR(red.green, 0, 1e-9);
    EXPECT_NEAR(red.blue, 0.027, 0.001);
    EXPECT_EQ(red.alpha, 1.0);

    // Written back, the colour keeps its custom colour space and ICC profile exactly.
    plist::Data again = encodeAttributedString(text);
    AttributedString back = decodeAttributedString(again);
    EXPECT_EQ(back, text);
    plist::ArchiveReader original(fixture("NSMutableAttributedString.plist"));
    plist::ArchiveReader rewritten(again);
    // Follows the raw references to the first value of the first attribute dictionary, where this
    // archive keeps its colour. Comparing the extracted objects covers more than the four
    // components checked above.
    auto colourOf = [](const plist::ArchiveReader& reader) {
        auto attributes = reader.refsField(*reader.refField(reader.root(), "NSAttributes"), "NS.objects");
        return reader.extract(reader.refsField(attributes[0], "NS.objects")[0]);
    };
    EXPECT_EQ(colourOf(rewritten), colourOf(original));
}

TEST(AttributedStringArchive, RoundTripsFontsColoursAttachmentsAndUnknownAttributes) {
    Font font;
    font.name = "Helvetica-Bold";
    font.size = 14;
    Color color;
    color.green = 0.5;
    color.alpha = 0.25;
    Attachment image;
    image.fileName = "image.jpg";
    image.contents = {0xFF, 0xD8, 0xFF, 0xD9};
    AttributedString text(u"Bold ", {{kFontAttribute, font}, {kColorAttribute, color}});
    text.append(std::u16string(1, kAttachmentCharacter), {{kAttachmentAttribute, image}});
    text.append(u" \U0001F600 plain");

    // An attribute of a class we do not model, taken from another archive.
    plist::ArchiveReader other(fixture("NSAffineTransform.plist"));
    plist::ArchivedObject unknown = other.extract(other.root());
    // setAttributes replaces what was there, so the first two letters lose font and colour and
    // carry only the unknown object and the link, while "ld " keeps the old attributes. The
    // attachment stays at index 5.
    text.setAttributes(0, 2, {{"NSShadow", unknown}, {"NSLink", plist::Value("https://example.org")}});

    AttributedString back = decodeAttributedString(encodeAttributedString(text));
    EXPECT_EQ(back, text);
    EXPECT_EQ(std::get<plist::ArchivedObject>(back.attributesAt(0).at("NSShadow")), unknown);
    // A second trip writes the kept objects back, still equal.
    EXPECT_EQ(decodeAttributedString(encodeAttributedString(back)), text);

    // Replacing an attachment's bytes is written out.
    back.forEachAttachment([](Attachment& attachment) { attachment.contents = {1, 2}; });
    AttributedString scaled = decodeAttributedString(encodeAttributedString(back));
    EXPECT_EQ(std::get<Attachment>(scaled.attributesAt(5).at(kAttachmentAttribute)).contents,
              (plist::Data{1, 2}));
}

TEST(AttributedStringArchive, ReadsRunTablesAndRefusesBadOnes) {
    // The info bytes are pairs of run length and dictionary index: 1 unit with dictionary 0, then
    // 3 with dictionary 1, together the 4 units of "abcd".
    AttributedString good = decodeAttributedString(withInfo({1, 0, 3, 1}));
    ASSERT_EQ(good.runs().size(), 2u);
    EXPECT_EQ(good.runs()[1].length, 3u);
    EXPECT_EQ(good.runs()[1].attributes.at("NSUnderline"), AttributeValue(plist::Value(1)));
    // A run length written in more bytes than it needs still reads.
    EXPECT_EQ(decodeAttributedString(withInfo({0x84, 0x80, 0x00, 1})).runs().size(), 1u);

    // Each row breaks one rule for the 4-unit text: lengths 1 + 2 leave a unit uncovered, 3 + 3
    // run past the end, index 2 is beyond dictionaries 0 and 1, a length comes without its index,
    // and ten continued bytes carry 70 bits, more than a 64-bit length can take.
    struct Case {
        const char* name;
        plist::Data info;
        const char* error;
    } cases[] = {
        {"short", {1, 0, 2, 1}, "covers 3 of 4"},
        {"long", {3, 0, 3, 1}, "longer than the text"},
        {"bad index", {4, 2}, "attributes 2 of 2"},
        {"truncated", {4}, "ends inside"},
        {"huge", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0}, "64 bits"},
    };
    for (const auto& c : cases) {
        std::string error = errorOf(withInfo(c.info));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    std::string notText = errorOf(fixture("simpleArray.plist"));
    EXPECT_NE(notText.find("expected an attributed string"), std::string::npos) << notText;
}
