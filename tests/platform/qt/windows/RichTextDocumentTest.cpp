/*
 * Puts attributed text into a QTextDocument with setDocumentText(), reads it back with
 * documentText() and expects the same text, so that showing a text in an editor loses nothing of
 * it. In between, tests look at the Qt formats the document draws with, or change them through a
 * cursor as a user would. What is drawn and what is stored may differ on purpose, as with colours
 * that would not read on the background. Other tests start from HTML or read back just a part of
 * the document.
 */
#include "platform/qt/windows/RichTextDocument.h"

#include "QtTestApplication.h"
#include "plist/KeyedArchiveReader.h"
#include "richtext/AttributedStringArchive.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QTextBlock>
#include <cmath>
#include <gtest/gtest.h>

using namespace richtext;

namespace {

// A file that cannot be opened gives empty data, which the caller has to check before decoding.
plist::Data fixture(const char* name) {
    QFile file(QString(DORVANE_FIXTURES_DIR "/apple-archives/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    return plist::Data(bytes.begin(), bytes.end());
}

plist::Data pngOf(int width, int height, QColor color = Qt::blue) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return plist::Data(bytes.begin(), bytes.end());
}

Attachment attachmentOf(std::string name, plist::Data bytes) {
    Attachment attachment;
    attachment.fileName = std::move(name);
    attachment.contents = std::move(bytes);
    return attachment;
}

// One text with the cases that are hard to carry over. The indices the tests rely on are "Bold " 0
// to 4, "slanted" and its line end 5 to 12, the picture 13, and the rest from 14. The emoji takes
// two units, and three different separators divide the text.
AttributedString styledSample() {
    Font bold;
    bold.name = "Helvetica-Bold";
    bold.size = 14;
    Font italic;
    italic.name = "Times-Italic";
    italic.size = 20;
    Color green;
    green.green = 0.5;
    green.alpha = 0.75;
    AttributedString text(u"Bold ", {{kFontAttribute, bold}, {kColorAttribute, green}});
    text.append(u"slanted\n", {{kFontAttribute, italic}, {"NSUnderline", plist::Value(std::int64_t{1})}});
    text.append(std::u16string(1, kAttachmentCharacter),
                {{kAttachmentAttribute, attachmentOf("dot.png", pngOf(20, 10))}});
    text.append(u" emoji \U0001F600\r\nnext\u2029last", {{"NSKern", plist::Value(2.5)}});
    return text;
}

class RichTextDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::qtApplication(); }

    QTextDocument document;
};

} // namespace

TEST_F(RichTextDocumentTest, MacTextSurvivesTheDocumentWithItsColourSpace) {
    plist::Data bytes = fixture("NSMutableAttributedString.plist");
    ASSERT_FALSE(bytes.empty());
    AttributedString original = decodeAttributedString(bytes);
    platform::setDocumentText(document, original);
    EXPECT_EQ(document.toPlainText(), "firstsecondthird");
    QTextCursor cursor(&document);
    // A cursor reports the format of the character before it, so position 1 stands for the first
    // letter.
    cursor.setPosition(1);
    const QColor shown = cursor.charFormat().foreground().color();
    EXPECT_GT(shown.red(), 200); // the Mac's red, drawn dark enough to read
    EXPECT_LT(shown.green(), 40);

    AttributedString back = platform::documentText(document);
    EXPECT_EQ(back, original);
    // The colour object itself comes back, so it is written out again as the Mac wrote it.
    const Color& red = std::get<Color>(back.attributesAt(0).at(kColorAttribute));
    // Checked before encoding, since the comparison below is about this original object.
    ASSERT_TRUE(red.origin);
    plist::ArchiveReader before(bytes);
    plist::ArchiveReader after(encodeAttributedString(back));
    // Follows the archive from its root to NSAttributes, takes the first set of attributes and the
    // first value in it, and pulls that object out. The two archives are then compared on the
    // colour alone.
    auto colourOf = [](const plist::ArchiveReader& reader) {
        auto attributes = reader.refsField(*reader.refField(reader.root(), "NSAttributes"), "NS.objects");
        return reader.extract(reader.refsField(attributes[0], "NS.objects")[0]);
    };
    EXPECT_EQ(colourOf(after), colourOf(before));
}

// Under a dark palette, black text from a light Mac is drawn in a colour that reads, and is stored as
// it was; a colour that reads already is drawn as it is.
TEST_F(RichTextDocumentTest, ColoursTooCloseToADarkBackgroundAreDrawnLegiblyAndStoredUnchanged) {
    // setDocumentText() is given no palette and the document has no widget, so the dark colours
    // are set for the whole application. They are put back at the end for the tests that follow.
    const QPalette saved = QGuiApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    QGuiApplication::setPalette(dark);
    auto colour = [](double r, double g, double b) {
        Color c;
        c.red = r;
        c.green = g;
        c.blue = b;
        c.alpha = 1;
        return c;
    };
    // "black " covers indices 0 to 5 and "yellow" starts at 6, so the cursor positions 2 and 8
    // used below fall inside the two words.
    AttributedString text(u"black ", {{kColorAttribute, colour(0, 0, 0)}});
    text.append(u"yellow", {{kColorAttribute, colour(1, 1, 0)}});
    platform::setDocumentText(document, text);
    auto contrastAt = [&](int position) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        const QColor c = cursor.charFormat().foreground().color();
        auto lum = [](const QColor& q) {
            auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(q.redF()) + 0.7152 * lin(q.greenF()) + 0.0722 * lin(q.blueF());
        };
        // Against this background, black itself would reach only about 0.064 / 0.05, or 1.3, while
        // yellow reaches about 15 and needs no change.
        const double a = lum(c);
        const double b = lum(QColor(0x20, 0x20, 0x20));
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    };
    EXPECT_GE(contrastAt(2), 4.5);
    QTextCursor yellow(&document);
    yellow.setPosition(8);
    EXPECT_EQ(yellow.charFormat().foreground().color(), QColor(255, 255, 0));
    // The black has to come back although another colour is drawn, so the stored colour cannot
    // simply be read off the brush.
    EXPECT_EQ(platform::documentText(document), text) << "the stored colours stay as they were";
    QGuiApplication::setPalette(saved);
}

TEST_F(RichTextDocumentTest, StylesImagesAndSeparatorsRoundTrip) {
    AttributedString text = styledSample();
    platform::setDocumentText(document, text);
    EXPECT_EQ(platform::documentText(document), text);

    // And they show: the face, size, colour, underline and picture as Qt formats.
    QTextCursor cursor(&document);
    cursor.setPosition(1);
    QTextCharFormat bold = cursor.charFormat();
    // The one name "Helvetica-Bold" is split into a family and a weight for Qt.
    EXPECT_EQ(bold.fontFamilies().toStringList(), QStringList{"Helvetica"});
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    EXPECT_EQ(bold.fontPointSize(), 14);
    EXPECT_EQ(bold.foreground().color(), QColor::fromRgbF(0, 0.5f, 0, 0.75f));
    // Inside "slanted", which starts at 5.
    cursor.setPosition(7);
    EXPECT_TRUE(cursor.charFormat().fontItalic());
    EXPECT_TRUE(cursor.charFormat().fontUnderline());
    // The "\n" at index 12 ends the first paragraph, so the second one starts with the picture.
    QTextBlock second = document.findBlockByNumber(1);
    ASSERT_TRUE(second.isValid());
    QTextCharFormat image = second.begin().fragment().charFormat();
    ASSERT_TRUE(image.isImageFormat());
    EXPECT_EQ(image.toImageFormat().width(), 20);
    // The image format holds only a name. The picture itself has to be in the document's resources
    // under that name, or nothing would be drawn.
    EXPECT_FALSE(
        document.resource(QTextDocument::ImageResource, QUrl(image.toImageFormat().name())).isNull());
    EXPECT_EQ(document.blockCount(), 4); // "\n", "\r\n" and U+2029 each end a paragraph
}

TEST_F(RichTextDocumentTest, RestyledCharactersGetNewValuesAndKeepTheRest) {
    AttributedString text = styledSample();
    platform::setDocumentText(document, text);
    QTextCursor cursor(&document);
    cursor.setPosition(0);
    // Selects "Bold" without the space after it, so that index 4 can show that the change stops at
    // the selection's end.
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    QTextCharFormat change;
    change.setForeground(QColor(255, 0, 0));
    change.setFontItalic(true);
    // Merging changes only the properties that were set. The weight stays, so the font comes back
    // as "Helvetica-BoldItalic" in its old size.
    cursor.mergeCharFormat(change);
    // characterCount() includes the paragraph end that Qt keeps after the last character, so the
    // last letter lies between count - 2 and count - 1.
    cursor.setPosition(document.characterCount() - 2);
    cursor.setPosition(document.characterCount() - 1, QTextCursor::KeepAnchor);
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    cursor.mergeCharFormat(underline);

    AttributedString back = platform::documentText(document);
    EXPECT_EQ(back.text(), text.text());
    const Attributes& restyled = back.attributesAt(0);
    EXPECT_EQ(std::get<Font>(restyled.at(kFontAttribute)).name, "Helvetica-BoldItalic");
    EXPECT_EQ(std::get<Font>(restyled.at(kFontAttribute)).size, 14);
    const Color& red = std::get<Color>(restyled.at(kColorAttribute));
    EXPECT_EQ(red.red, 1);
    EXPECT_EQ(red.green, 0);
    EXPECT_EQ(back.attributesAt(4), text.attributesAt(4)); // the space after stayed as it was
    const Attributes& last = back.attributesAt(back.length() - 1);
    // The kerning has to survive a change made by Qt that says nothing about it.
    EXPECT_EQ(last.at("NSKern"), text.attributesAt(text.length() - 1).at("NSKern"));
    EXPECT_TRUE(last.contains("NSUnderline"));
}

TEST_F(RichTextDocumentTest, ImagesQtMadeBecomeAttachments) {
    QImage picture(30, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Added before the HTML is set, so that the name in the first img tag finds it; the second
    // name finds nothing.
    document.addResource(QTextDocument::ImageResource, QUrl("pasted.png"), picture);
    document.setHtml("<b>hi</b><img src=\"pasted.png\"><img src=\"missing.png\">");
    AttributedString text = platform::documentText(document);
    EXPECT_EQ(text.text(), u"hi\uFFFC\uFFFC");
    // The family is the application's default font, which differs between machines, so only the
    // ending is checked.
    EXPECT_EQ(std::get<Font>(text.attributesAt(0).at(kFontAttribute)).name.ends_with("-Bold"), true);
    const Attachment& image = std::get<Attachment>(text.attributesAt(2).at(kAttachmentAttribute));
    // A picture held only as pixels is encoded as PNG and given a general name, not the name of
    // its resource.
    EXPECT_EQ(image.fileName, "image.png");
    QImage decoded = QImage::fromData(image.contents.data(), static_cast<int>(image.contents.size()));
    EXPECT_EQ(decoded.size(), QSize(30, 10));
    // A picture that is nowhere to be had leaves an empty place, not a broken attachment.
    EXPECT_FALSE(text.attributesAt(3).contains(kAttachmentAttribute));
}

TEST_F(RichTextDocumentTest, ConvertsAPartOfTheDocument) {
    AttributedString text = styledSample();
    platform::setDocumentText(document, text);
    // The second number is an end and not a length: indices 2 to 15 give 14 characters. Index 11
    // of the part is therefore index 13 of the whole, the picture.
    AttributedString part = platform::documentText(document, 2, 16);
    EXPECT_EQ(part.text(), u"ld slanted\n\uFFFC e");
    EXPECT_EQ(part.attributesAt(0), text.attributesAt(2));
    EXPECT_EQ(part.attributesAt(11), text.attributesAt(13));
}
