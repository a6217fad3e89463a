/*
 * Checks the decoding of archived attributed strings into text, runs and attributes, with input
 * built by the test writer. A run is given as a dictionary number counted from 1, a length in
 * UTF-16 units and a function that writes the dictionary; the function may be null when no object
 * is to follow the number. Well-formed samples are compared value by value, malformed ones by
 * exception type and a piece of the message. One test writes files instead, when an environment
 * variable names a folder.
 */
#include "richtext/TypedstreamAttributedString.h"

#include "TypedstreamTestSamples.h"
#include "TypedstreamTestWriter.h"
#include "richtext/AttributedStringArchive.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace richtext;
using typedstream_test::Writer;

namespace {

AttributedString decode(const std::vector<std::uint8_t>& bytes) {
    return decodeTypedstreamAttributedString(bytes);
}

// Throws when the attribute is missing or holds another type, which fails the test. The reference
// lives only as long as the attributes passed in.
const Font& fontOf(const Attributes& a) {
    return std::get<Font>(a.at(kFontAttribute));
}
const Color& colorOf(const Attributes& a) {
    return std::get<Color>(a.at(kColorAttribute));
}

} // namespace

TEST(TypedstreamAttributedString, ReadsPlainTextInEitherByteOrderAndAnyAttributedStringClass) {
    // Class names run from the object's own class up to NSObject. The decoder has to accept the
    // attributed string wherever it sits in the chain.
    const Writer::Chain chains[] = {
        {{"NSAttributedString", 0}, {"NSObject", 0}},
        {{"NSMutableAttributedString", 0}, {"NSAttributedString", 0}, {"NSObject", 0}},
        {{"NSTextStorage", 0}, {"NSMutableAttributedString", 0}, {"NSAttributedString", 0}, {"NSObject", 0}},
    };
    for (bool big : {false, true}) {
        for (const auto& chain : chains) {
            Writer w(big);
            // The text has 13 ASCII characters, thus 13 units, and the one run covers them all.
            // Its empty dictionary must still give a run, just without attributes.
            w.attributedString("Call the bank", {{1, 13, [&] { w.dictionary(0, [] {}); }}}, chain);
            AttributedString text = decode(w.bytes());
            EXPECT_EQ(text.plainText(), "Call the bank");
            ASSERT_EQ(text.runs().size(), 1u);
            EXPECT_TRUE(text.runs()[0].attributes.empty());
        }
    }
    // Empty text comes with no runs, and the decoder must not ask for one.
    Writer empty;
    empty.attributedString("", {});
    EXPECT_TRUE(decode(empty.bytes()).empty());
}

TEST(TypedstreamAttributedString, ReadsRunsWithFontsColoursAndSharedDictionaries) {
    AttributedString text = decode(typedstream_test::styledSample(false));
    EXPECT_EQ(text.plainText(), "Bold red, plain, bold again");
    ASSERT_EQ(text.runs().size(), 3u);
    const Attributes& bold = text.runs()[0].attributes;
    // The three runs of 8, 8 and 11 units add up to the 27 units of the text.
    EXPECT_EQ(text.runs()[0].length, 8u);
    EXPECT_EQ(fontOf(bold).name, "Helvetica-Bold");
    EXPECT_EQ(fontOf(bold).size, 14.0);
    EXPECT_EQ(colorOf(bold).red, 1.0);
    EXPECT_EQ(colorOf(bold).green, 0.0);
    EXPECT_EQ(std::get<plist::Value>(bold.at("NSUnderline")), plist::Value(1));
    const Attributes& plain = text.runs()[1].attributes;
    EXPECT_EQ(colorOf(plain).red, 0.5); // a grey colour
    // The sample gives this grey two components, 0.5 and 0.25: the first is spread over the colour
    // channels, the second becomes the alpha.
    EXPECT_EQ(colorOf(plain).blue, 0.5);
    EXPECT_EQ(colorOf(plain).alpha, 0.25);
    EXPECT_FALSE(plain.contains("NSParagraphStyle")); // left out; its run stays
    EXPECT_EQ(text.runs()[2].attributes, bold);       // the same dictionary, by reference
    EXPECT_EQ(decode(typedstream_test::styledSample(true)), text);
}

TEST(TypedstreamAttributedString, CountsNonAsciiAndEmojiInUtf16Units) {
    // "é" is one unit, the emoji two: runs are counted as the Mac counts them.
    Writer w;
    // Five units for "café " and three for the emoji with "!" make 8, while the UTF-8 text takes
    // 11 bytes and has 7 code points. Counting either of those would make the run lengths miss the
    // end of the text.
    w.attributedString("caf\xC3\xA9 \xF0\x9F\x8E\x89!",
                       {{1, 5, [&] { w.dictionary(0, [] {}); }}, {2, 3, [&] {
                                                                      w.dictionary(1, [&] {
                                                                          w.string("NSFont");
                                                                          w.font("AppleColorEmoji", 18);
                                                                      });
                                                                  }}});
    AttributedString text = decode(w.bytes());
    EXPECT_EQ(text.plainText(), "caf\xC3\xA9 \xF0\x9F\x8E\x89!");
    EXPECT_EQ(text.length(), 8u);
    ASSERT_EQ(text.runs().size(), 2u);
    // Unit 5 is the first half of the emoji's surrogate pair and the start of the second run.
    EXPECT_EQ(fontOf(text.attributesAt(5)).name, "AppleColorEmoji");
}

TEST(TypedstreamAttributedString, ReadsAnAttachmentsFileAndKeepsItThroughTheKeyedArchive) {
    AttributedString text = decode(typedstream_test::attachmentSample());
    ASSERT_EQ(text.length(), 3u);
    // The text holds only this placeholder; the file itself is an attribute of that one unit.
    EXPECT_EQ(text.text()[1], kAttachmentCharacter);
    const auto& attachment = std::get<Attachment>(text.attributesAt(1).at(kAttachmentAttribute));
    EXPECT_EQ(attachment.fileName, "photo.png");
    EXPECT_EQ(std::string(attachment.contents.begin(), attachment.contents.end()),
              "\x89PNG fake image bytes");
    // Converted text is stored as a keyed archive, so anything lost in this round trip would be
    // lost from the stored image.
    EXPECT_EQ(decodeAttributedString(encodeAttributedString(text)), text);
}

TEST(TypedstreamAttributedString, AcceptsARunThatNamesAnEarlierDictionaryByNumberOnly) {
    Writer w;
    // The first run writes dictionary 1. The third gives just that number, with no object after
    // it, so the decoder has to remember dictionaries by number.
    w.attributedString("abc", {{1, 1,
                                [&] {
                                    w.dictionary(1, [&] {
                                        w.string("NSFont");
                                        w.font("Courier", 10);
                                    });
                                }},
                               {2, 1, [&] { w.dictionary(0, [] {}); }},
                               {1, 1, nullptr}});
    AttributedString text = decode(w.bytes());
    EXPECT_EQ(text.attributesAt(2), text.attributesAt(0));
    EXPECT_EQ(text.runs().size(), 3u);
}

TEST(TypedstreamAttributedString, RefusesWhatIsNotAWellFormedAttributedString) {
    struct Case {
        const char* name;
        std::function<void(Writer&)> write;
        const char* fragment;
        // Picks the exception expected: true for NotAttributedStringError, when the root is
        // something else, false for typedstream::Error, when the archive is damaged or contradicts
        // itself.
        bool wrongClass = false;
    };
    // Works in two steps because a run's function takes no argument: the outer call binds the
    // writer.
    auto emptyDict = [](Writer& w) { return [&w] { w.dictionary(0, [] {}); }; };
    const Case cases[] = {
        {"a string at the root", [](Writer& w) { w.string("hello"); }, "found NSString", true},
        {"a number at the root",
         [](Writer& w) {
             w.type("i");
             w.integer(1);
         },
         "not an object", true},
        {"runs longer than the text",
         [&](Writer& w) {
             // The run claims 3 units where the text has 2.
             w.attributedString("ab", {{1, 3, emptyDict(w)}});
         },
         "longer than the text"},
        {"runs shorter than the text",
         [&](Writer& w) {
             // The run covers 2 of 3 units, so the decoder looks for another run and finds no
             // number there.
             w.attributedString("abc", {{1, 2, emptyDict(w)}});
         },
         "lacks a run number"},
        {"a run naming an unknown dictionary",
         [](Writer& w) {
             // No dictionary has been written before this run and none follows it, hence "4 of 0".
             w.attributedString("ab", {{4, 2, nullptr}});
         },
         "dictionary 4 of 0"},
        {"attributes that are not a dictionary",
         [](Writer& w) {
             w.attributedString("ab", {{1, 2, [&w] { w.string("x"); }}});
         },
         "not a dictionary"},
        {"a dictionary with too few entries",
         [](Writer& w) {
             // Two entries are announced, but only one key with its value follows.
             w.attributedString("ab", {{1, 2, [&w] {
                                            w.dictionary(2, [&w] {
                                                w.string("NSFont");
                                                w.font("A", 1);
                                            });
                                        }}});
         },
         "count of keys"},
        {"text that is not UTF-8",
         [&](Writer& w) {
             // The byte 0xFF occurs nowhere in valid UTF-8.
             w.attributedString("a\xFF", {{1, 2, emptyDict(w)}});
         },
         "not valid UTF-8"},
        {"attributes that are the attributed string itself",
         [](Writer& w) {
             // Object 0 is the root, whose contents are not complete when its own attributes refer
             // to it. The reference can be resolved, so the decoder has to check the class of what
             // it finds.
             w.attributedString("ab", {{1, 2, [&w] { w.objectRef(0); }}});
         },
         "not a dictionary"},
        {"a bad reference inside the attributes",
         [](Writer& w) {
             w.attributedString("ab", {{1, 2, [&w] {
                                            w.dictionary(1, [&w] {
                                                w.string("NSLink");
                                                w.objectRef(40);
                                            });
                                        }}});
         },
         "refers to object 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        c.write(w);
        try {
            decode(w.bytes());
            // Reached when nothing was thrown. It records a failure without throwing, so the
            // handlers are passed over and the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const NotAttributedStringError& e) {
            EXPECT_TRUE(c.wrongClass) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        } catch (const typedstream::Error& e) {
            EXPECT_FALSE(c.wrongClass) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
}

// Writes the fuzzer's seed corpus when asked: DORVANE_WRITE_TYPEDSTREAM_CORPUS=<folder>.
TEST(TypedstreamAttributedString, WritesTheSeedCorpusWhenAsked) {
    const char* folder = std::getenv("DORVANE_WRITE_TYPEDSTREAM_CORPUS");
    if (!folder)
        GTEST_SKIP() << "not asked";
    for (const auto& [name, bytes] : typedstream_test::corpusSamples()) {
        // The folder has to exist already: opening a file does not create it, and the check below
        // then ends the test. Binary mode keeps bytes such as 0x0A unchanged on every platform.
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }
}

TEST(TypedstreamAttributedString, RefusesRunsThatWouldCopyAnImageFarBeyondTheInputsSize) {
    Writer w;
    // Runs alternate between dictionary 1, with a 64 KiB image, and the empty dictionary 2, so
    // neighbours always differ. Of the 20,002 runs, 10,001 use dictionary 1; a copy for each would
    // take about 655 MB, though the archive holds the image once.
    std::vector<Writer::Run> runs = {{1, 1,
                                      [&] {
                                          w.dictionary(1, [&] {
                                              w.string("NSAttachment");
                                              w.attachment("big.png", std::string(65536, 'x'));
                                          });
                                      }},
                                     {2, 1, [&] { w.dictionary(0, [] {}); }}};
    for (int i = 0; i < 20000; ++i)
        runs.push_back({i % 2 + 1, 1, nullptr});
    // One letter for each run of length 1 keeps the lengths consistent, so that the size limit is
    // what refuses the archive.
    w.attributedString(std::string(runs.size(), 'a'), runs);
    try {
        decode(w.bytes());
        ADD_FAILURE() << "no error";
    } catch (const typedstream::Error& e) {
        EXPECT_NE(std::string(e.what()).find("more than its size allows"), std::string::npos) << e.what();
    }
}
