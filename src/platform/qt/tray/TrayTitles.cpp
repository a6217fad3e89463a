/*
 * Turns parts of a styled title into values Qt can show: an icon from attached image bytes, and a
 * font from a face's name. Both lookups walk the text's runs in order, stop at the first usable
 * one and keep nothing between calls.
 */
#include "platform/qt/tray/TrayTitles.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>
#include <string_view>
#include <variant>

namespace platform {

namespace {

// The result points into the text's own runs, so it is good only while that text lives unchanged.
const richtext::Attachment* firstAttachment(const richtext::AttributedString& text) {
    for (const auto& run : text.runs()) {
        auto found = run.attributes.find(richtext::kAttachmentAttribute);
        if (found == run.attributes.end())
            continue;
        if (const auto* attachment = std::get_if<richtext::Attachment>(&found->second))
            return attachment;
    }
    return nullptr;
}

} // namespace

TitleImage firstTitleImage(const richtext::AttributedString& text) {
    const richtext::Attachment* attachment = firstAttachment(text);
    if (!attachment || attachment->contents.empty())
        return {};
    const auto& bytes = attachment->contents;
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Hashes that differ only in the lowest bit share a key: 6 and 7 both give 7.
    std::size_t key = std::hash<std::string_view>{}(view) | 1; // never 0, which means "no image"
    QImage image = QImage::fromData(QByteArray(view.data(), static_cast<qsizetype>(view.size())));
    // Bytes that Qt cannot decode also give key 0, the same answer as no attachment.
    if (image.isNull())
        return {};
    return {QIcon(QPixmap::fromImage(image)), key};
}

std::optional<QFont> firstTitleFont(const richtext::AttributedString& text) {
    for (const auto& run : text.runs()) {
        auto found = run.attributes.find(richtext::kFontAttribute);
        if (found == run.attributes.end())
            continue;
        const auto* font = std::get_if<richtext::Font>(&found->second);
        if (!font || font->name.empty())
            continue;
        QString name = QString::fromStdString(font->name);
        QFont result(name.section(u'-', 0, 0));
        // Everything after the first hyphen; a name without one gives an empty face, hence neither
        // bold nor italic.
        QString face = name.section(u'-', 1);
        result.setBold(face.contains(u"Bold"));
        result.setItalic(face.contains(u"Italic") || face.contains(u"Oblique"));
        // A size of 0 or less leaves Qt's default size.
        if (font->size > 0)
            result.setPointSizeF(font->size);
        return result;
    }
    return std::nullopt;
}

} // namespace platform
