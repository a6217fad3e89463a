#pragma once

#include "platform/services/ImageCodec.h"

namespace platform {

// Images through QImageReader / QImage. Reading the size touches only the header; redrawing asks the
// reader for the scaled size directly, so a huge JPEG is decoded small instead of whole. Images whose
// decoded size passes Qt's allocation limit are refused (kept as they are) rather than exhausting memory.
class ImageCodecQt : public services::ImageCodec {
public:
    std::optional<services::ImageSize> imageSize(std::span<const std::uint8_t> bytes) const override;
    std::optional<plist::Data> scaledJpeg(std::span<const std::uint8_t> bytes,
                                          services::ImageSize target) const override;
};

} // namespace platform
