/*
 * Runs the conversion of old typedstream rich text over an array held under "reminderRTFs" in an
 * in-memory preferences store, then checks both what the store holds and which lines were logged.
 * The fixture puts the input in the store; converted elements are read back with the keyed decoder
 * and compared with a direct decoding of the same input bytes. The two scalers act on the text
 * between decoding and archiving: one alters images, the other makes the archiving fail.
 */
#include "richtext/OldRichTextConversion.h"

#include "MemoryPreferencesStore.h"
#include "RecordingLog.h"
#include "TypedstreamTestSamples.h"
#include "richtext/AttributedStringArchive.h"
#include "richtext/TypedstreamAttributedString.h"

#include <gtest/gtest.h>

using namespace richtext;

namespace {

const char* const kUnarchiveFailed =
    "Uh Oh - unarchiveObjectWithData - there was a problem converting the RTF data! Index: ";
const char* const kArchiveFailed =
    "Uh Oh - archivedDataWithRootObject - there was a problem converting the RTF data! Index: ";
const char* const kNullData = "We have our representation of null RTF data";

// Stands in for the editor's image scaling: every attachment becomes a "JPEG".
class ReplacingScaler : public AttachmentScaler {
public:
    // The count returned here is what the conversion reports in the log, as in "1 Scaled".
    long scaleAttachments(AttributedString& text) override {
        return long(text.forEachAttachment([](Attachment& a) {
            a.fileName = "image.jpg";
            a.contents = {0xFF, 0xD8, 0xFF};
        }));
    }
};

// Leaves a value the keyed archiver cannot write, as a faulty scaler might.
class BreakingScaler : public AttachmentScaler {
public:
    // The value goes on the first unit only, so the text must not be empty. Returning 0 keeps a
    // scaling line out of the log, which leaves just the archiving errors to compare.
    long scaleAttachments(AttributedString& text) override {
        text.setAttributes(0, 1, {{"Broken", plist::Value(plist::Uid{7})}});
        return 0;
    }
};

class OldRichTextConversionTest : public ::testing::Test {
protected:
    void store(plist::Array elements) { prefs.set("reminderRTFs", plist::Value(std::move(elements))); }
    // Throws if the key is absent, so a test that expects no array has to look at prefs.stored
    // itself. The reference points into the store: take it after the conversion, which may replace
    // the array.
    const plist::Array& stored() { return prefs.stored.at("reminderRTFs").asArray(); }
    AttributedString keyedAt(std::size_t i) { return decodeAttributedString(stored()[i].asData()); }

    testing_support::MemoryPreferencesStore prefs;
    testing_support::RecordingLog log;
    plist::Data styled = typedstream_test::styledSample(false);
    plist::Data withImage = typedstream_test::attachmentSample();
};

} // namespace

TEST_F(OldRichTextConversionTest, ConvertsEveryElementAndStoresTheArray) {
    store({styled, withImage});
    ReplacingScaler scaler;
    convertOldRichText(prefs, log, scaler);
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_EQ(keyedAt(0), decodeTypedstreamAttributedString(styled));
    AttributedString image = keyedAt(1);
    // Unit 1 is the image, since the sample's text is "a", the attachment character, "b".
    const auto& attachment = std::get<Attachment>(image.attributesAt(1).at(kAttachmentAttribute));
    EXPECT_EQ(attachment.fileName, "image.jpg");
    // The scaler returns 0 for the first element and 1 for the second, and just one line comes
    // out.
    EXPECT_EQ(log.lines, std::vector<std::string>{"1 Scaled"});
}

TEST_F(OldRichTextConversionTest, WithoutAScalerImagesStayAsTheyWere) {
    store({withImage});
    convertOldRichText(prefs, log);
    EXPECT_EQ(keyedAt(0), decodeTypedstreamAttributedString(withImage));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(OldRichTextConversionTest, KeepsEmptyKeyedAndForeignDataAndConvertsTheRest) {
    plist::Data keyed = encodeAttributedString(AttributedString::fromUtf8("already keyed"));
    typedstream_test::Writer stringRoot;
    stringRoot.string("not styled text");
    // Losing the last 5 bytes leaves the header whole, so the failure comes from the typedstream
    // reader, as the "typedstream:" expected in the log shows.
    plist::Data truncated(styled.begin(), styled.end() - 5);
    plist::Data garbage{'{', '\\', 'r', 't', 'f', '1'};
    store({plist::Data{}, keyed, stringRoot.bytes(), truncated, garbage, styled});

    convertOldRichText(prefs, log);

    const plist::Array& out = stored();
    ASSERT_EQ(out.size(), 6u);
    // Refused elements keep their bytes and their place, so an index means the same before and
    // after. The first three count as null data; the two unreadable ones are logged with their
    // index.
    EXPECT_EQ(out[0], plist::Value(plist::Data{}));
    EXPECT_EQ(out[1], plist::Value(keyed));
    EXPECT_EQ(out[2], plist::Value(stringRoot.bytes()));
    EXPECT_EQ(out[3], plist::Value(truncated));
    EXPECT_EQ(out[4], plist::Value(garbage));
    EXPECT_EQ(keyedAt(5), decodeTypedstreamAttributedString(styled));
    ASSERT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(log.lines[0], kNullData);
    EXPECT_EQ(log.lines[1], kNullData);
    EXPECT_EQ(log.lines[2], kNullData);
    EXPECT_TRUE(log.lines[3].starts_with("Old RTF data at index 3 could not be read: typedstream:"))
        << log.lines[3];
    EXPECT_TRUE(log.lines[4].starts_with("Old RTF data at index 4 could not be read: ")) << log.lines[4];
}

// The array is written back whole or not at all: index 0 converts, the string at index 1 ends the
// visit, and the store keeps the old bytes.
TEST_F(OldRichTextConversionTest, ANonDataElementStopsTheVisitAndNothingIsStored) {
    store({styled, plist::Value("not data"), withImage});
    convertOldRichText(prefs, log);
    EXPECT_EQ(stored()[0], plist::Value(styled)); // the converted first element was not stored
    EXPECT_EQ(log.lines, std::vector<std::string>{std::string(kUnarchiveFailed) + "1"});
}

// The number at index 2 serves as a marker: its line can appear only if the visit went on past the
// archiving failures at 0 and 1.
TEST_F(OldRichTextConversionTest, AnArchivingFailureIsLoggedTheVisitGoesOnAndNothingIsStored) {
    plist::Value notData(42);
    store({styled, styled, notData});
    BreakingScaler scaler;
    convertOldRichText(prefs, log, scaler);
    EXPECT_EQ(stored()[0], plist::Value(styled));
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{std::string(kArchiveFailed) + "0", std::string(kArchiveFailed) + "1",
                                        std::string(kUnarchiveFailed) + "2"}));
}

TEST_F(OldRichTextConversionTest, DoesNothingWithoutAStoredArray) {
    convertOldRichText(prefs, log);
    EXPECT_FALSE(prefs.stored.contains("reminderRTFs"));
    // A value of another type is left as it is, and neither case logs anything.
    prefs.set("reminderRTFs", plist::Value("odd"));
    convertOldRichText(prefs, log);
    EXPECT_EQ(prefs.stored.at("reminderRTFs"), plist::Value("odd"));
    EXPECT_TRUE(log.lines.empty());
}
