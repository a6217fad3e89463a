/*
 * Measures encoded images and redraws them as JPEG at a wanted size. Both methods read the
 * caller's bytes in place through a buffer and return nothing when the reader finds no usable
 * size. Redrawing then decodes, paints on a white canvas and encodes the result.
 */
#include "platform/qt/windows/ImageCodecQt.h"

#include "richtext/AttachmentScaling.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cmath>

namespace platform {

namespace {

// Wraps the bytes without copying them, so they have to stay alive and unchanged as long as the
// array is in use.
QByteArray view(std::span<const std::uint8_t> bytes) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

} // namespace

std::optional<services::ImageSize> ImageCodecQt::imageSize(std::span<const std::uint8_t> bytes) const {
    QByteArray data = view(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return services::ImageSize{double(size.width()), double(size.height())};
}

std::optional<plist::Data> ImageCodecQt::scaledJpeg(std::span<const std::uint8_t> bytes,
                                                    services::ImageSize target) const {
    // Pixels are whole: a 126.67-high target becomes 127 rows.
    QSize canvasSize(static_cast<int>(std::lround(target.width)),
                     static_cast<int>(std::lround(target.height)));
    // A side under half a pixel rounds to 0, which leaves nothing to draw on.
    if (canvasSize.isEmpty())
        return std::nullopt;
    QByteArray data = view(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QSize sourceSize = reader.size();
    if (!sourceSize.isValid() || sourceSize.isEmpty())
        return std::nullopt;
    // Fitted to the rounded canvas, not to the fractional target, so the picture matches the
    // pixels there are.
    services::ImageRect rect =
        richtext::proportionalRect({double(sourceSize.width()), double(sourceSize.height())},
                                   {double(canvasSize.width()), double(canvasSize.height())});
    QRectF drawn(rect.x, rect.y, rect.width, rect.height);
    // Decoded at (about) the drawn size: JPEG readers skip the detail that would be thrown away.
    QSize decodeSize = drawn.size().toSize().expandedTo(QSize(1, 1));
    // Only shrinking is left to the reader; a smaller source is decoded at its own size and the
    // painter enlarges it.
    if (decodeSize.width() < sourceSize.width())
        reader.setScaledSize(decodeSize);
    QImage source = reader.read();
    if (source.isNull())
        return std::nullopt;
    // JPEG has no transparency: bands and transparent parts come out white, as on a page.
    QImage canvas(canvasSize, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill has to come before the painting.
    canvas.fill(Qt::white);
    {
        // The block ends the painter before the canvas is saved.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(drawn, source);
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    if (!canvas.save(&out, "JPEG", 100))
        return std::nullopt;
    return plist::Data(jpeg.begin(), jpeg.end());
}

} // namespace platform
