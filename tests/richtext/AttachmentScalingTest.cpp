/*
 * Tests the shrinking of wide image attachments without decoding a real picture. The fake codec
 * reads a size from text such as "image 1200 800" and answers a redraw with text naming the target
 * size, so the expected result shows up in the attachment's bytes. The helpers put such
 * attachments into a text at known positions, the scaling functions get the text, codec and log,
 * and the tests then read names, bytes, redraw counts and logged lines back.
 */
#include "richtext/AttachmentScaling.h"

#include "RecordingLog.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace richtext;
using services::ImageRect;
using services::ImageSize;

namespace {

plist::Data bytesOf(const std::string& s) {
    return plist::Data(s.begin(), s.end());
}

// Images are the text "image W H"; redrawn ones "jpeg W H" of the target size they were asked for.
class FakeImageCodec : public services::ImageCodec {
public:
    // Both numbers must parse, otherwise the bytes count as no image; that covers empty contents
    // and plain words. Text starting with "jpeg" fails as well, so a picture this fake has redrawn
    // has no measurable size afterwards.
    std::optional<ImageSize> imageSize(std::span<const std::uint8_t> bytes) const override {
        double width = 0;
        double height = 0;
        std::string text(bytes.begin(), bytes.end());
        if (std::sscanf(text.c_str(), "image %lf %lf", &width, &height) != 2)
            return std::nullopt;
        return ImageSize{width, height};
    }
    std::optional<plist::Data> scaledJpeg(std::span<const std::uint8_t>, ImageSize target) const override {
        // Counted before the failure is raised, so a failed attempt is included, while lastTarget
        // keeps its old value when drawing throws.
        ++redraws;
        if (failRedraw)
            throw std::runtime_error("out of memory drawing");
        lastTarget = target;
        return bytesOf("jpeg " + std::to_string(target.width) + " " + std::to_string(target.height));
    }

    bool failRedraw = false;
    // Mutable because the overridden methods are const and still have to record their calls here.
    mutable int redraws = 0;
    mutable ImageSize lastTarget;
};

Attachment image(double width, double height, std::string name = "photo.png") {
    Attachment attachment;
    attachment.fileName = std::move(name);
    // std::to_string writes six decimals, enough to keep 285.00001 apart from 285: it becomes
    // "285.000010".
    attachment.contents = bytesOf("image " + std::to_string(width) + " " + std::to_string(height));
    return attachment;
}

// "see " fills units 0 to 3, so the attachment sits at index 4 and " here" ends at 9. Whatever a
// test appends next starts at index 10.
AttributedString textWith(const Attachment& attachment) {
    AttributedString text(u"see ");
    text.append(std::u16string(1, kAttachmentCharacter), {{kAttachmentAttribute, attachment}});
    text.append(u" here");
    return text;
}

// Throws when the position has no attachment, which fails the test. The reference points into the
// text, so read it before changing the text.
const Attachment& attachmentAt(const AttributedString& text, std::size_t index) {
    return std::get<Attachment>(text.attributesAt(index).at(kAttachmentAttribute));
}

} // namespace

TEST(AttachmentScaling, ScalesOnlyImagesWiderThanTheFrameAllows) {
    struct Case {
        double frame, width, height;
        bool replaced;
        double targetWidth, targetHeight;
    };
    // The limit is the smaller of 300 and 95 % of the frame width. A frame of 500 would allow 475,
    // so 300 holds and 1200 x 800 becomes 300 x 200; a frame of 200 allows 190, giving a height of
    // about 126.67. Single-precision values near 285 lie about 0.00003 apart, so 285.00001 rounds
    // to 285 and is not wider, while 285.1 is.
    const Case cases[] = {
        {500, 1200, 800, true, 300, 200},                // the 300 cap
        {200, 1200, 800, true, 190, 800 * 190 / 1200.0}, // 95 % of the frame
        {500, 300, 100, false, 0, 0},                    // exactly the limit
        {300, 285, 500, false, 0, 0},                    // exactly 95 % of 300
        {300, 285.00001, 500, false, 0, 0},              // equal once both are single precision
        {300, 285.1, 500, true, 285, 500 * 285 / 285.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " " + std::to_string(c.width));
        // A new codec for each case, so redraws starts at zero and lastTarget belongs to this
        // case.
        FakeImageCodec codec;
        testing_support::RecordingLog log;
        auto resized = resizedAttachmentImage(image(c.width, c.height), c.frame, codec, log);
        ASSERT_EQ(resized.has_value(), c.replaced);
        if (!c.replaced) {
            EXPECT_EQ(codec.redraws, 0); // nothing is drawn for narrow images
            continue;
        }
        EXPECT_EQ(resized->fileName, "image.jpg");
        EXPECT_DOUBLE_EQ(codec.lastTarget.width, c.targetWidth);
        EXPECT_NEAR(codec.lastTarget.height, c.targetHeight, 1e-9);
    }
}

TEST(AttachmentScaling, KeepsAttachmentsThatCannotBeScaled) {
    FakeImageCodec codec;
    testing_support::RecordingLog log;
    Attachment notAnImage;
    notAnImage.fileName = "notes.txt";
    notAnImage.contents = bytesOf("just words");
    // Contents that give no size and contents that are empty both yield no replacement instead of
    // an error.
    EXPECT_FALSE(resizedAttachmentImage(notAnImage, 500, codec, log));
    EXPECT_FALSE(resizedAttachmentImage(Attachment{}, 500, codec, log));

    // The codec's exception must not escape: the image stays as it was, is not counted, and the
    // exception's message reaches the log.
    codec.failRedraw = true;
    AttributedString text = textWith(image(1200, 800));
    AttributedString before = text;
    EXPECT_EQ(scaleAttachments(text, codec, log), 0);
    EXPECT_EQ(text, before);
    EXPECT_TRUE(log.contains("out of memory drawing"));
}

TEST(AttachmentScaling, ScalesAWholeTextInTheFixedFrameAndCounts) {
    FakeImageCodec codec;
    testing_support::RecordingLog log;
    AttributedString text = textWith(image(400, 400));
    text.append(std::u16string(1, kAttachmentCharacter),
                {{kAttachmentAttribute, image(100, 100, "small.png")}});
    text.append(std::u16string(1, kAttachmentCharacter),
                {{kAttachmentAttribute, image(900, 300, "wide.png")}});

    // This overload takes no frame width. The results match a frame of 300, whose limit is 285:
    // 400 x 400 shrinks to 285 x 285 and 900 x 300 to 285 x 95, while the image 100 wide is
    // skipped and not counted.
    EXPECT_EQ(scaleAttachments(text, codec, log), 2);
    EXPECT_EQ(text.plainText(), "see \uFFFC here\uFFFC\uFFFC");
    EXPECT_EQ(attachmentAt(text, 4).fileName, "image.jpg");
    EXPECT_EQ(attachmentAt(text, 4).contents, bytesOf("jpeg 285.000000 285.000000"));
    EXPECT_EQ(attachmentAt(text, 10).fileName, "small.png");
    EXPECT_EQ(attachmentAt(text, 11).contents, bytesOf("jpeg 285.000000 95.000000"));

    CodecAttachmentScaler scaler(codec, log);
    EXPECT_EQ(scaler.scaleAttachments(text), 0); // already small enough
}

TEST(AttachmentScaling, ScalesOnlyInsideTheGivenRange) {
    FakeImageCodec codec;
    testing_support::RecordingLog log;
    AttributedString text = textWith(image(1200, 800, "first.png"));
    text.append(std::u16string(1, kAttachmentCharacter),
                {{kAttachmentAttribute, image(1200, 800, "second.png")}});

    // Start 10 and length 1 cover just the second picture. The first is equally wide and stays
    // only because it lies outside the range.
    EXPECT_EQ(scaleAttachments(text, 10, 1, 500, codec, log), 1);
    EXPECT_EQ(attachmentAt(text, 4).fileName, "first.png");
    EXPECT_EQ(attachmentAt(text, 10).fileName, "image.jpg");
    // The text is 11 units long, so a start of 40 selects nothing and must not throw.
    EXPECT_EQ(scaleAttachments(text, 40, 5, 500, codec, log), 0); // past the end
}

TEST(AttachmentScaling, DrawsProportionallyCentredInTheTarget) {
    struct Case {
        ImageSize source, target;
        ImageRect drawn;
    };
    // The smaller of the two ratios sets the scale. For 100 x 50 in 60 x 60, 60 / 100 = 0.6 beats
    // 60 / 50 = 1.2, so the picture is drawn 60 x 30 and the spare height of 30 is split into 15
    // above and 15 below.
    const Case cases[] = {
        {{100, 50}, {60, 60}, {0, 15, 60, 30}},  // bands above and below
        {{50, 100}, {60, 60}, {15, 0, 30, 60}},  // bands left and right
        {{100, 50}, {100, 50}, {0, 0, 100, 50}}, // same size
        {{1200, 800}, {300, 200}, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        ImageRect rect = proportionalRect(c.source, c.target);
        // Compared in single precision, which forgives tiny rounding differences from the scaling.
        EXPECT_FLOAT_EQ(static_cast<float>(rect.x), static_cast<float>(c.drawn.x));
        EXPECT_FLOAT_EQ(static_cast<float>(rect.y), static_cast<float>(c.drawn.y));
        EXPECT_FLOAT_EQ(static_cast<float>(rect.width), static_cast<float>(c.drawn.width));
        EXPECT_FLOAT_EQ(static_cast<float>(rect.height), static_cast<float>(c.drawn.height));
    }
}
