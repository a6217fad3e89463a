/*
 * Draws the tray icon at several sizes from a named resource, with an optional warning mark at the
 * top left and a count badge at the bottom right. make() and makeAttention() both go through
 * drawn(), which fetches the plain image from base() for each size and paints on top of it. A name
 * that cannot be loaded falls back to the clock, and then to a transparent image, so the painters
 * have a picture to work on.
 */
#include "platform/qt/tray/TrayIcons.h"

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

namespace platform {

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64};

QString resourcePath(const std::string& name) {
    return QStringLiteral(":/") + QString::fromStdString(name);
}

QImage blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Tries the resource as SVG first and as a bitmap second; a null image tells base() that neither
// worked.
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
        // An empty name normally means a blank icon, but the attention mark gets the clock beneath
        // it.
        QImage image = base(name.empty() && attention ? std::string("clock") : name, size);
        if (attention)
            paintAttentionMark(image);
        // The badge comes after the mark because they can overlap in the middle, and there the
        // count must stay readable.
        if (!badge.isEmpty())
            paintBadge(image, badge);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QImage TrayIcons::base(const std::string& name, int size) {
    if (name.empty())
        return blank(size);
    QImage image = QFile::exists(resourcePath(name)) ? render(resourcePath(name), size) : QImage();
    if (!image.isNull())
        return image;
    // insert() reports true only for a name not seen before, so drawing one missing icon at all
    // six sizes logs a single line.
    if (reportedMissing_.insert(name).second)
        log_.line("StatusItem: no icon named " + name + ", showing clock");
    image = render(resourcePath("clock"), size);
    return image.isNull() ? blank(size) : image;
}

QString trayToolTip(const std::string& count) {
    if (count.empty())
        return QStringLiteral("Dorvane");
    return QStringLiteral("Dorvane (%1)").arg(QString::fromStdString(count));
}

void paintBadge(QImage& image, const QString& count) {
    const double side = image.width();
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(8, static_cast<int>(side * 0.5)));
    QFontMetricsF metrics(font);
    const double height = std::max(9.0, side * 0.56);
    // At least as wide as high, so a short count sits in a circle, and never wider than the icon.
    // At 16 px the height is 9 and the width lies between 9 and 16, so the narrowest box starts at
    // (7, 7).
    const double width = std::min(side, std::max(height, metrics.horizontalAdvance(count) + height * 0.45));
    QRectF box(side - width, side - height, width, height);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // Drawn half a pixel inside the box, since half the outline's width falls outside the path and
    // would be cut off at the image's edge.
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
    // At 16 px the disc's diameter is 8.8 and the font 7 px; at 64 px they are 35.2 and 28.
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
