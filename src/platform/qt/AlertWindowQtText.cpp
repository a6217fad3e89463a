/*
 * Writes an attributed string into a QTextDocument, replacing what was there.
 * renderAttributedString goes through the runs in order, turns each run's attributes into one
 * character format and inserts its text, putting a picture in place of an attachment character.
 * Attributes that are missing or of another type are passed over, so they cost formatting but not
 * text.
 */
#include "platform/qt/AlertWindowQtText.h"

#include <QColor>
#include <QImage>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <variant>

namespace platform {

namespace {

constexpr double kWidestImage = 640; // wider pictures are shown scaled down to this

template <class T> const T* attribute(const richtext::Attributes& attributes, const char* name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : std::get_if<T>(&it->second);
}

bool numberAbove0(const richtext::Attributes& attributes, const char* name) {
    const auto* value = attribute<plist::Value>(attributes, name);
    // Zero, a missing value and a non-number all mean off.
    return value && value->isNumber() && value->asReal() > 0;
}

void applyFont(QTextCharFormat& format, const richtext::Font& font) {
    const QString name = QString::fromStdString(font.name);
    if (!name.isEmpty()) {
        // A PostScript name ("Helvetica-BoldOblique"): the family before the dash, the face after it.
        const QString family = name.section(QLatin1Char('-'), 0, 0);
        format.setFontFamilies({name, family});
        // The dash stays in: "Helvetica-BoldOblique" leaves "-boldoblique", which sets both bold
        // and italic. A name without a dash leaves nothing, so a family called "Blackletter" is
        // not taken for bold.
        const QString face = name.mid(family.size()).toLower();
        if (face.contains(QLatin1String("bold")) || face.contains(QLatin1String("black")) ||
            face.contains(QLatin1String("heavy")))
            format.setFontWeight(QFont::Bold);
        if (face.contains(QLatin1String("italic")) || face.contains(QLatin1String("oblique")))
            format.setFontItalic(true);
    }
    // A size that is not finite, not positive or above 1000 is passed over, and the document's
    // default size applies.
    if (std::isfinite(font.size) && font.size > 0 && font.size <= 1000)
        format.setFontPointSize(font.size);
}

QColor toQColor(const richtext::Color& c) {
    // clamp would let NaN through, so it is caught first; a NaN alpha becomes 1 below, since 0
    // would make the colour invisible.
    auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(c.red)), static_cast<float>(unit(c.green)),
                            static_cast<float>(unit(c.blue)),
                            static_cast<float>(std::isnan(c.alpha) ? 1.0 : unit(c.alpha)));
}

QTextCharFormat charFormat(const richtext::Attributes& attributes) {
    QTextCharFormat format;
    if (const auto* font = attribute<richtext::Font>(attributes, richtext::kFontAttribute))
        applyFont(format, *font);
    if (const auto* color = attribute<richtext::Color>(attributes, richtext::kColorAttribute))
        format.setForeground(toQColor(*color));
    if (const auto* color = attribute<richtext::Color>(attributes, "NSBackgroundColor"))
        format.setBackground(toQColor(*color));
    format.setFontUnderline(numberAbove0(attributes, "NSUnderline"));
    format.setFontStrikeOut(numberAbove0(attributes, "NSStrikethrough"));
    return format;
}

void insertImage(QTextCursor& cursor, QTextDocument& document, const richtext::Attachment& attachment,
                 int number) {
    const auto& bytes = attachment.contents;
    QImage image = QImage::fromData(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    if (image.isNull())
        return;
    // The image is stored under this name and the text refers to it, so two pictures of one
    // document must not share a number.
    const QUrl name(QStringLiteral("dorvane-attachment:%1").arg(number));
    document.addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat format;
    format.setName(name.toString());
    if (image.width() > kWidestImage) {
        // A picture of 1280 x 960 is shown at 640 x 480; the stored image keeps its full size.
        format.setWidth(kWidestImage);
        format.setHeight(kWidestImage * image.height() / image.width());
    }
    cursor.insertImage(format);
}

} // namespace

void renderAttributedString(const richtext::AttributedString& text, QTextDocument& document) {
    document.clear();
    QTextCursor cursor(&document);
    const std::u16string& units = text.text();
    std::size_t start = 0;
    int images = 0;
    for (const auto& run : text.runs()) {
        const QTextCharFormat format = charFormat(run.attributes);
        const auto* attachment =
            attribute<richtext::Attachment>(run.attributes, richtext::kAttachmentAttribute);
        QString piece = QString::fromUtf16(units.data() + start, static_cast<qsizetype>(run.length));
        // Run lengths count UTF-16 units, like the text itself; together they must not exceed its
        // size.
        start += run.length;
        // For "ab", an attachment character and "cd": "ab" goes in, then the picture, from becomes
        // 3, and "cd" follows after the loop. The attachment character itself is never inserted,
        // even when the run has no attachment.
        qsizetype from = 0;
        for (qsizetype at = piece.indexOf(QChar(richtext::kAttachmentCharacter)); at >= 0;
             at = piece.indexOf(QChar(richtext::kAttachmentCharacter), from)) {
            cursor.insertText(piece.mid(from, at - from), format);
            if (attachment)
                insertImage(cursor, document, *attachment, images++);
            from = at + 1;
        }
        cursor.insertText(piece.mid(from), format);
    }
}

} // namespace platform
