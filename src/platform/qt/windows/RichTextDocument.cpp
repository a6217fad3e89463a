/*
 * Turns attributed strings into QTextDocument contents and back without losing what Qt cannot
 * represent. On the way in, formatFor builds a Qt format from a run's attributes and tucks a
 * shared copy of them into it. On the way out, attributesOf starts from that copy, and the update
 * helpers overwrite an entry just where the visible format no longer agrees with it. Separators
 * travel on block formats and image bytes in document resources. Substitute colours carry a mark,
 * so they are not mistaken for a colour the user chose.
 */
#include "platform/qt/windows/RichTextDocument.h"

#include "richtext/HtmlExport.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QTextBlock>
#include <QTextFragment>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using SharedAttributes = std::shared_ptr<const richtext::Attributes>;
// Lets a QVariant carry the shared pointer, which is how a text format holds it as a property. The
// macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(SharedAttributes)

namespace platform {

using richtext::Attachment;
using richtext::Attributes;
using richtext::Color;
using richtext::Font;

namespace {

// Where a format keeps what it was made from; far above Qt's own user properties.
constexpr int kAttributesProperty = QTextFormat::UserProperty + 0x4400;
// The colour a run is drawn in when its own would not read on the palette's background.
constexpr int kShownColorProperty = QTextFormat::UserProperty + 0x4403;
// The name the stored attachment was registered under. When it differs from the format's current
// image name, the picture is another one.
constexpr int kImageNameProperty = QTextFormat::UserProperty + 0x4401;
// Set on the block that follows the separator, not on the one it ends.
constexpr int kSeparatorProperty = QTextFormat::UserProperty + 0x4402;

constexpr const char* kUnderlineAttribute = "NSUnderline";
constexpr const char* kStrikethroughAttribute = "NSStrikethrough";
constexpr const char* kBackgroundColorAttribute = "NSBackgroundColor";

// Gives null when the key is missing and also when its value has another type. The pointer leads
// into the map, so it must not be used after the entry is erased.
template <class T> const T* attribute(const Attributes& attributes, const char* name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : std::get_if<T>(&it->second);
}

// A missing, non-numeric, zero or negative value counts as off. Any positive number counts as on,
// so an underline value of 2 is shown as a plain underline.
bool numberAbove0(const Attributes& attributes, const char* name) {
    const auto* value = attribute<plist::Value>(attributes, name);
    return value && value->isNumber() && value->asReal() > 0;
}

// How a font shows in Qt: a family and a face read from the stored name ("Helvetica-BoldOblique").
struct FontLook {
    QString family;
    double size = 0;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const FontLook&, const FontLook&) = default;
};

// Splits at the first hyphen: "Helvetica-BoldOblique" gives the family "Helvetica" and the face
// "-boldoblique", hence bold and italic. A name without a hyphen, or starting with one, is taken
// whole as the family.
FontLook lookOf(const Font& font) {
    QString name = QString::fromStdString(font.name);
    qsizetype dash = name.indexOf(u'-');
    QString face = dash > 0 ? name.mid(dash).toLower() : QString();
    FontLook look;
    look.family = dash > 0 ? name.left(dash) : name;
    // A size of 0 means unset. NaN, infinite, negative and huge sizes end up there too, which
    // keeps them away from Qt.
    look.size = std::isfinite(font.size) && font.size > 0 && font.size <= 10000 ? font.size : 0;
    look.bold = face.contains(u"bold") || face.contains(u"black") || face.contains(u"heavy");
    look.italic = name.toLower().contains(u"italic") || name.toLower().contains(u"oblique");
    return look;
}

void applyLook(QTextCharFormat& format, const FontLook& look) {
    if (!look.family.isEmpty())
        format.setFontFamilies(QStringList{look.family});
    if (look.size > 0)
        format.setFontPointSize(look.size);
    // Weight and slant are set even when plain, so hasFont is true for a format made from any
    // stored font, including one without a usable family or size.
    format.setFontWeight(look.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(look.italic);
}

bool hasFont(const QTextCharFormat& format) {
    return format.hasProperty(QTextFormat::FontFamilies) || format.hasProperty(QTextFormat::FontPointSize) ||
           format.hasProperty(QTextFormat::FontWeight) || format.hasProperty(QTextFormat::FontItalic);
}

FontLook lookOf(const QTextCharFormat& format) {
    FontLook look;
    look.family = format.fontFamilies().toStringList().value(0);
    look.size = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : 0;
    // Pasted text may carry weights between normal and bold: 600 reads as bold, 500 does not.
    look.bold = format.fontWeight() >= QFont::DemiBold;
    look.italic = format.fontItalic();
    return look;
}

// A font for a look the user chose; the face goes into the name as the Mac spells it.
Font fontFor(const FontLook& look, const Font* before) {
    Font font;
    QString family = look.family.isEmpty() && before ? lookOf(*before).family : look.family;
    QString face = look.bold && look.italic ? "-BoldItalic"
                   : look.bold              ? "-Bold"
                   : look.italic            ? "-Italic"
                                            : "";
    font.name = (family + face).toStdString();
    font.size = look.size > 0 ? look.size : before ? before->size : 12.0;
    return font;
}

void updateFont(Attributes& attributes, const QTextCharFormat& format) {
    const Font* before = attribute<Font>(attributes, richtext::kFontAttribute);
    if (!hasFont(format)) {
        attributes.erase(richtext::kFontAttribute);
        return;
    }
    FontLook look = lookOf(format);
    FontLook beforeLook = before ? lookOf(*before) : FontLook{};
    if (before) {
        // A stored look without family or size leaves those unset: compare only what it sets.
        if (beforeLook.family.isEmpty())
            beforeLook.family = look.family;
        if (beforeLook.size == 0)
            beforeLook.size = look.size;
    }
    // An equal look leaves the stored name alone. "Helvetica-Light" is shown as plain Helvetica,
    // and without this test it would be stored back as "Helvetica" although nobody changed it.
    if (before && look == beforeLook)
        return;
    attributes[richtext::kFontAttribute] = fontFor(look, before);
}

QColor qColorOf(const Color& color) {
    // NaN is tested first because std::clamp would pass it through. A NaN colour channel becomes
    // 0, while a NaN alpha becomes opaque so that the text stays visible.
    auto channel = [](double v) {
        return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, 0.0, 1.0));
    };
    return QColor::fromRgbF(channel(color.red), channel(color.green), channel(color.blue),
                            std::isnan(color.alpha) ? 1.0f : channel(color.alpha));
}

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. The channels are made
// linear before they are weighted, and alpha plays no part.
double luminance(const QColor& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 21 for
// black and white, which is 1.05 / 0.05.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Black text written on a light Mac shows at barely 1.4:1 on a dark palette. When drawn (never when
// stored), a colour too close to its background is moved toward the palette's text colour just far
// enough for the 4.5:1 that legible text needs, so red stays a red where it can.
QColor readable(const QColor& color, const std::optional<QColor>& runBackground) {
    const QPalette palette = QGuiApplication::palette();
    // A run's own background counts before the palette's, since that is what lies behind its
    // letters.
    const QColor background = runBackground.value_or(palette.color(QPalette::Base));
    const QColor text = palette.color(QPalette::Text);
    // Step 0 is the colour itself, so one that already reads well comes back unchanged, and
    // callers compare the result with the input to see whether it was replaced. For black on a
    // black background with white text in the palette, step 4 reaches about 3.7:1 and step 5 about
    // 5.3:1, so the middle grey is returned.
    for (int step = 0; step <= 10; ++step) {
        const double t = step / 10.0;
        const QColor mixed =
            QColor::fromRgbF(float(color.redF() + (text.redF() - color.redF()) * t),
                             float(color.greenF() + (text.greenF() - color.greenF()) * t),
                             float(color.blueF() + (text.blueF() - color.blueF()) * t), color.alphaF());
        if (contrast(mixed, background) >= 4.5)
            return mixed;
    }
    return text; // a palette whose own text does not reach it: at least the palette's choice
}

void updateColor(Attributes& attributes, const char* name, bool present, const QColor& shown) {
    const Color* before = attribute<Color>(attributes, name);
    if (!present) {
        attributes.erase(name);
        return;
    }
    // Compares what would be shown, not what is stored. A stored red of 1.2 is drawn as 1.0, and
    // while the format still shows 1.0 the entry keeps its 1.2.
    if (before && qColorOf(*before) == shown)
        return;
    Color color;
    color.red = shown.redF();
    color.green = shown.greenF();
    color.blue = shown.blueF();
    color.alpha = shown.alphaF();
    attributes[name] = color;
}

void updateFlag(Attributes& attributes, const char* name, bool shown) {
    // Writes just when on and off differ, so a stored underline value of 2 survives as long as the
    // text is still underlined.
    if (numberAbove0(attributes, name) == shown)
        return;
    if (shown)
        attributes[name] = plist::Value(std::int64_t{1});
    else
        attributes.erase(name);
}

QUrl newImageName() {
    // One counter serves every document in the process, so a name made for one document does not
    // recur in another while the program runs.
    static QAtomicInt counter;
    return QUrl(QStringLiteral("dorvane-attachment:%1").arg(counter.fetchAndAddRelaxed(1) + 1));
}

QByteArray bytesOf(const plist::Data& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// The image's bytes ride along as a user resource: Qt keeps only the decoded picture.
QTextImageFormat imageFormat(QTextDocument& document, QTextCharFormat base, const Attachment& attachment) {
    QUrl name = newImageName();
    QByteArray bytes = bytesOf(attachment.contents);
    document.addResource(QTextDocument::UserResource, name, bytes);
    QImage image = QImage::fromData(bytes);
    QTextImageFormat format;
    // Brings over the font, the colours and the stored attributes, so an image run reads back like
    // any other run.
    format.merge(base);
    format.setName(name.toString());
    // The name is kept a second time beside the format's own, and updateAttachment compares the
    // two to tell whether the picture is still the one in the attributes.
    format.setProperty(kImageNameProperty, name.toString());
    // Bytes that Qt cannot decode get no picture and no size, but they stay available as the user
    // resource and in the stored attributes.
    if (!image.isNull()) {
        document.addResource(QTextDocument::ImageResource, name, image);
        format.setWidth(image.width());
        format.setHeight(image.height());
    }
    return format;
}

plist::Data dataOf(const QByteArray& bytes) {
    return plist::Data(bytes.begin(), bytes.end());
}

// An image that came without its attachment (pasted HTML, a copy within the view): its original
// bytes when we know them, else the picture as PNG.
std::optional<Attachment> attachmentFromResource(const QTextDocument& document, const QString& name) {
    QVariant original = document.resource(QTextDocument::UserResource, QUrl(name));
    Attachment attachment;
    if (original.typeId() == QMetaType::QByteArray) {
        attachment.contents = dataOf(original.toByteArray());
    } else {
        QVariant shown = document.resource(QTextDocument::ImageResource, QUrl(name));
        // The resource may be held as a pixmap, as encoded bytes or as an image, so its type
        // decides how it is read. If no picture results, the caller gets nullopt and drops the
        // attachment.
        QImage image = shown.typeId() == QMetaType::QPixmap      ? shown.value<QPixmap>().toImage()
                       : shown.typeId() == QMetaType::QByteArray ? QImage::fromData(shown.toByteArray())
                                                                 : shown.value<QImage>();
        if (image.isNull())
            return std::nullopt;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        attachment.contents = dataOf(png);
    }
    attachment.fileName =
        richtext::imageMimeType(attachment.contents) == "image/jpeg" ? "image.jpg" : "image.png";
    return attachment;
}

void updateAttachment(Attributes& attributes, const QTextDocument& document, const QTextCharFormat& format) {
    if (!format.isImageFormat()) {
        attributes.erase(richtext::kAttachmentAttribute);
        return;
    }
    QString name = format.toImageFormat().name();
    // Same picture as before: the stored attachment stays, with its own file name and bytes.
    // Otherwise it is rebuilt from the document's resources under a generic file name.
    if (attributes.contains(richtext::kAttachmentAttribute) &&
        format.property(kImageNameProperty).toString() == name)
        return;
    if (auto attachment = attachmentFromResource(document, name))
        attributes[richtext::kAttachmentAttribute] = std::move(*attachment);
    else
        attributes.erase(richtext::kAttachmentAttribute);
}

// Expects the block after the break. One without the property yields "\n".
QString separatorOf(const QTextBlock& block) {
    QVariant separator = block.blockFormat().property(kSeparatorProperty);
    return separator.isValid() ? separator.toString() : QStringLiteral("\n");
}

std::u16string utf16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// U+2029 is Qt's own paragraph separator. A "\r\n" pair is two matches here, and
// insertAttributedString joins them.
bool isSeparator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2029';
}

} // namespace

QTextCharFormat formatFor(QTextDocument& document, const Attributes& attributes) {
    QTextCharFormat format;
    if (const auto* font = attribute<Font>(attributes, richtext::kFontAttribute))
        applyLook(format, lookOf(*font));
    // The background comes before the text colour because readable() has to know it.
    std::optional<QColor> runBackground;
    if (const auto* color = attribute<Color>(attributes, kBackgroundColorAttribute)) {
        runBackground = qColorOf(*color);
        format.setBackground(*runBackground);
    }
    if (const auto* color = attribute<Color>(attributes, richtext::kColorAttribute)) {
        const QColor own = qColorOf(*color);
        const QColor shown = readable(own, runBackground);
        format.setForeground(shown);
        // The mark is set just when the drawn colour is a substitute. attributesOf relies on it to
        // tell a substitute from a real choice.
        if (shown != own)
            format.setProperty(kShownColorProperty, shown);
    }
    if (numberAbove0(attributes, kUnderlineAttribute))
        format.setFontUnderline(true);
    if (numberAbove0(attributes, kStrikethroughAttribute))
        format.setFontStrikeOut(true);
    // Copies of the format share this one object, which is why it is const: attributesOf works on
    // a copy of its own.
    format.setProperty(kAttributesProperty,
                       QVariant::fromValue(std::make_shared<const Attributes>(attributes)));
    // Comes last, since imageFormat merges everything set so far into the image's format.
    if (const auto* attachment = attribute<Attachment>(attributes, richtext::kAttachmentAttribute))
        return imageFormat(document, format, *attachment);
    return format;
}

Attributes attributesOf(const QTextDocument& document, const QTextCharFormat& format) {
    auto stored = format.property(kAttributesProperty).value<SharedAttributes>();
    Attributes attributes = stored ? *stored : Attributes{};
    updateFont(attributes, format);
    // Drawn in another colour only for legibility: the text keeps its own.
    const bool recoloured =
        format.hasProperty(kShownColorProperty) &&
        format.property(kShownColorProperty).value<QColor>() == format.foreground().color();
    if (!recoloured)
        updateColor(attributes, richtext::kColorAttribute, format.hasProperty(QTextFormat::ForegroundBrush),
                    format.foreground().color());
    updateColor(attributes, kBackgroundColorAttribute, format.hasProperty(QTextFormat::BackgroundBrush),
                format.background().color());
    updateFlag(attributes, kUnderlineAttribute, format.fontUnderline());
    updateFlag(attributes, kStrikethroughAttribute, format.fontStrikeOut());
    updateAttachment(attributes, document, format);
    return attributes;
}

void showReadably(QTextDocument& document, int start, int end) {
    struct Piece {
        int from;
        int to;
        QTextCharFormat format;
    };
    // The pieces are collected first and changed afterwards, because setCharFormat can split or
    // join the fragments that the loop is walking through.
    std::vector<Piece> pieces;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(fragment.position(), start);
            const int to = std::min(fragment.position() + fragment.length(), end);
            const QTextCharFormat format = fragment.charFormat();
            // Skips text without a foreground of its own, which follows the palette anyway, text
            // already given a substitute colour, and images.
            if (from < to && format.hasProperty(QTextFormat::ForegroundBrush) &&
                !format.hasProperty(kShownColorProperty) && !format.isImageFormat())
                pieces.push_back({from, to, format});
        }
    // Changing formats moves no characters, so the positions collected above stay valid from one
    // piece to the next.
    for (const Piece& piece : pieces) {
        const QColor own = piece.format.foreground().color();
        std::optional<QColor> runBackground;
        if (piece.format.hasProperty(QTextFormat::BackgroundBrush))
            runBackground = piece.format.background().color();
        const QColor shown = readable(own, runBackground);
        if (shown == own)
            continue;
        // What it stands for is taken before it is drawn otherwise, so its own colour is what is kept.
        QTextCharFormat format = piece.format;
        format.setProperty(kAttributesProperty, QVariant::fromValue(std::make_shared<const Attributes>(
                                                    attributesOf(document, format))));
        format.setForeground(shown);
        format.setProperty(kShownColorProperty, shown);
        QTextCursor cursor(&document);
        cursor.setPosition(piece.from);
        cursor.setPosition(piece.to, QTextCursor::KeepAnchor);
        // Replaces the whole format instead of merging, so it must be given a full copy of the
        // piece's format.
        cursor.setCharFormat(format);
    }
}

void insertAttributedString(QTextCursor& cursor, const richtext::AttributedString& text) {
    QTextDocument& document = *cursor.document();
    // Groups the removal and the insertions into one step for undo.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    std::size_t position = 0;
    for (const richtext::AttributedString::Run& run : text.runs()) {
        QTextCharFormat format = formatFor(document, run.attributes);
        std::u16string_view units(text.text().data() + position, run.length);
        std::size_t start = 0;
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (!isSeparator(units[i]))
                continue;
            cursor.insertText(QString::fromUtf16(units.data() + start, static_cast<qsizetype>(i - start)),
                              format);
            // For "a\r\nb", the match at index 1 has length 2: "a" is inserted, the new block
            // remembers "\r\n", i moves to 2 and start to 3, and "b" follows after the loop.
            // Without the skip, the "\n" would open a second block.
            std::size_t length = units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n' ? 2 : 1;
            QTextBlockFormat block;
            block.setProperty(kSeparatorProperty,
                              QString::fromUtf16(units.data() + i, static_cast<qsizetype>(length)));
            // The character format given to the block carries the separator's attributes.
            // documentText reads them back from that same block.
            cursor.insertBlock(block, format);
            i += length - 1;
            start = i + 1;
        }
        // The rest after the last separator, or the whole run when it has none.
        cursor.insertText(
            QString::fromUtf16(units.data() + start, static_cast<qsizetype>(units.size() - start)), format);
        position += run.length;
    }
    cursor.endEditBlock();
}

void setDocumentText(QTextDocument& document, const richtext::AttributedString& text) {
    // A cleared document still has one empty block, which takes the first line, so text with two
    // separators ends up as three blocks.
    document.clear();
    QTextCursor cursor(&document);
    insertAttributedString(cursor, text);
}

richtext::AttributedString documentText(const QTextDocument& document, int start, int end) {
    richtext::AttributedString out;
    for (QTextBlock block = document.begin(); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            // Each fragment is clipped to the range. With a fragment at 10 and a start of 12, its
            // first two characters are left out.
            int from = std::max(start, fragment.position());
            int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to)
                continue;
            QString part = fragment.text().mid(from - fragment.position(), to - from);
            Attributes attributes = attributesOf(document, fragment.charFormat());
            out.append(utf16(part), attributes);
        }
        // A block's length includes its end. In "ab\ncd" the first block has position 0 and length
        // 3, so its separator sits at 2 and the next block starts at 3.
        int separatorAt = block.position() + block.length() - 1;
        QTextBlock next = block.next();
        // The last block's end is no separator of the text, hence the test for a next block.
        // Separator and attributes come from that next block, where insertAttributedString put
        // them.
        if (next.isValid() && separatorAt >= start && separatorAt < end)
            out.append(utf16(separatorOf(next)), attributesOf(document, next.charFormat()));
    }
    return out;
}

richtext::AttributedString documentText(const QTextDocument& document) {
    // characterCount() also counts the end of the last block, so the range covers the whole text.
    return documentText(document, 0, document.characterCount());
}

} // namespace platform
