#pragma once

#include "plist/Value.h"

#include <cstdint>
#include <optional>
#include <span>

namespace services {

// A size in image units (pixels of the image as stored).
struct ImageSize {
    double width = 0;
    double height = 0;

    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// Where a source image is drawn inside a target canvas (origin at the top left).
struct ImageRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const ImageRect&, const ImageRect&) = default;
};

// Reads and redraws images held in memory (the attachments of rich text).
class ImageCodec {
public:
    virtual ~ImageCodec() = default;
    // The size of the image the bytes hold; nothing when they hold no readable image.
    virtual std::optional<ImageSize> imageSize(std::span<const std::uint8_t> bytes) const = 0;
    // The image redrawn on a canvas of exactly the target size, proportions kept and centred (see
    // richtext::proportionalRect), as JPEG at the highest quality; nothing when it cannot be done.
    virtual std::optional<plist::Data> scaledJpeg(std::span<const std::uint8_t> bytes,
                                                  ImageSize target) const = 0;
};

} // namespace services
