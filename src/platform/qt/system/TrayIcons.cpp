/*
 * Draws the tray icon and the sync state pictures from Qt resources. TrayIcons builds an icon size
 * by size: base() supplies the drawing or a fallback, then the attention mark and the count badge
 * are painted over it. reportedMissing_ lasts as long as the object, so a bad name is logged once
 * although it is looked up for each size. The sync functions stand apart and share pictureState,
 * which cuts the state out of a picture's name.
 */
#include "platform/qt/system/TrayIcons.h"

#include "platform/qt/system/QtTranslate.h"
#include "platform/services/Log.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <utility>

namespace platform {

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

QString resourcePath(const std::string& name) {
    return QStringLiteral(":/") + QString::fromStdString(name);
}

QImage blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted.
    image.fill(Qt::transparent);
    return image;
}

// Tries the resource as SVG first and as a bitmap second, since its name has no ending to tell
// them apart. A bitmap keeps its proportions: 40 by 20 at size 16 comes out 16 by 8. The image is
// null when neither can read it.
QImage render(const QString& path, int size) {
    QImage image = blank(size);
    QSvgRenderer svg(path);
    if (svg.isValid()) {
        QPainter painter(&image);
        svg.render(&painter);
        return image;
    }
    QImage bitmap(path);
    if (bitmap.isNull())
        return {};
    return bitmap.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QIcon TrayIcons::make(const std::string& name, const std::string& count) {
    return drawn(name, count, false);
}

QIcon TrayIcons::makeAttention(const std::string& name, const std::string& count) {
    return drawn(name, count, true);
}

QIcon TrayIcons::drawn(const std::string& name, const std::string& count, bool attention) {
    QIcon icon;
    QString badge = QString::fromStdString(count);
    for (int size : kSizes) {
        // An empty name stands for a transparent icon, but a call for attention swaps in the clock
        // so that the mark has a picture under it.
        QImage image = base(name.empty() && attention ? std::string("clock") : name, size);
        if (attention)
            paintAttentionMark(image);
        // The badge goes on last and so covers the mark where they meet: at 16 px the disc reaches
        // down to 8.3, while the badge starts at 7 and may span the full width.
        if (!badge.isEmpty())
            paintBadge(image, badge);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QImage TrayIcons::base(const std::string& name, int size) {
    if (name.empty())
        return blank(size);
    // A resource that exists but cannot be read gives a null image too, and is then treated like a
    // missing one.
    QImage image = QFile::exists(resourcePath(name)) ? render(resourcePath(name), size) : QImage();
    if (!image.isNull())
        return image;
    if (reportedMissing_.insert(name).second)
        log_.line("StatusItem: no icon named " + name + ", showing clock");
    image = render(resourcePath("clock"), size);
    // With the clock itself unreadable the icon turns blank, so callers get an image of some kind
    // to paint on.
    return image.isNull() ? blank(size) : image;
}

namespace {

// "graphics_yellow_upload.png" → "yellow_upload"; "graphics.png" → "none"; anything else → "".
std::string pictureState(const std::string& picture) {
    const std::string prefix = "graphics", suffix = ".png";
    // The length test must come first: for a name shorter than ".png" the subtraction in the last
    // test would wrap. "graphics.png" has just the 12 characters needed and leaves an empty state.
    if (picture.size() < prefix.size() + suffix.size() || picture.rfind(prefix, 0) != 0 ||
        picture.compare(picture.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    std::string state = picture.substr(prefix.size(), picture.size() - prefix.size() - suffix.size());
    if (state.empty())
        return "none";
    // Without the underscore, as in "graphicsgreen.png", the name counts as unknown.
    return state.front() == '_' ? state.substr(1) : std::string();
}

} // namespace

QImage syncPicture(const std::string& picture, int size) {
    const std::string state = pictureState(picture);
    // "graphics_red.png" leads to ":/menu_item_icon_red". The path is built even for an empty
    // state, which the next test turns away.
    const QString path = resourcePath("menu_item_icon_" + state);
    if (state.empty() || !QFile::exists(path))
        return blank(size);
    QImage image = render(path, size);
    return image.isNull() ? blank(size) : image;
}

QString syncPictureDescription(const std::string& picture) {
    // The table is built once and holds untranslated texts; the translation is looked up at each
    // call, for the entry that matches.
    static const std::pair<const char*, const char*> descriptions[] = {
        // TRANSLATORS: the state of the calendar's sync, described for a screen reader.
        {"none", i18n::noop("Not in use")},
        {"green", i18n::noop("In step")},
        {"yellow", i18n::noop("Working")},
        {"yellow_upload", i18n::noop("Uploading")},
        {"yellow_merge", i18n::noop("Merging")},
        {"yellow_download", i18n::noop("Downloading")},
        {"red", i18n::noop("Not in step: see the status")},
        {"red_upload", i18n::noop("Uploading failed")},
        {"red_download", i18n::noop("Downloading failed")},
    };
    const std::string state = pictureState(picture);
    for (const auto& [name, text] : descriptions)
        if (state == name)
            return QString::fromStdString(i18n::translated(text));
    return {};
}

QString trayToolTip(const std::string& count) {
    if (count.empty())
        return QStringLiteral("Dorvane");
    // TRANSLATORS: the tray icon's tool tip; %1 is the count shown on the icon's badge.
    return qtr("Dorvane (%1)").arg(QString::fromStdString(count));
}

void paintBadge(QImage& image, const QString& count) {
    const double side = image.width();
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(8, static_cast<int>(side * 0.5)));
    QFontMetricsF metrics(font);
    // At 16 px, 0.56 of the side is 8.96, so the minimum of 9 applies; at 64 px the height is
    // 35.84.
    const double height = std::max(9.0, side * 0.56);
    // The width is at least the height, so a narrow count sits in a round badge and a longer one
    // stretches it, up to the image's own width.
    const double width = std::min(side, std::max(height, metrics.horizontalAdvance(count) + height * 0.45));
    QRectF box(side - width, side - height, width, height);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // Half a pixel inwards, because the pen straddles the path: up to 24 px the rim is 1 px wide
    // and so stays inside the box.
    pill.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), height / 2, height / 2);
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff), std::max(1.0, side / 24)));
    painter.setBrush(QColor(0xc6, 0x28, 0x28));
    painter.drawPath(pill);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, count);
}

// Amber like a warning light, with a dark "!" that reads at 16 px; a white rim parts it from the clock.
void paintAttentionMark(QImage& image) {
    const double side = image.width();
    // At 16 px this gives 8.8 and a 7 px "!"; at 64 px, 35.2 and 28 px.
    const double diameter = std::max(8.0, side * 0.55);
    QRectF disc(0.5, 0.5, diameter - 1, diameter - 1);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff), std::max(1.0, side / 24)));
    painter.setBrush(QColor(0xff, 0xa0, 0x00));
    painter.drawEllipse(disc);
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(7, static_cast<int>(diameter * 0.8)));
    painter.setFont(font);
    painter.setPen(QColor(0x30, 0x20, 0x00));
    painter.drawText(disc, Qt::AlignCenter, QStringLiteral("!"));
}

} // namespace platform
