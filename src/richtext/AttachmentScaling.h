#pragma once

#include "platform/services/ImageCodec.h"
#include "platform/services/Log.h"
#include "richtext/AttributedString.h"
#include "richtext/OldRichTextConversion.h"

#include <cstddef>
#include <optional>

namespace richtext {

// The frame width the whole-text scaling measures against (a 300 x 300 frame).
inline constexpr double kScalingFrameWidth = 300;
// The name of every replacement image.
inline constexpr const char* kScaledImageFileName = "image.jpg";

// The widest an image may be in a frame of the given width: the smaller of 95 % of it and 300.
double attachmentWidthLimit(double frameWidth);

// Where a source image is drawn to fill a target of another size with its proportions kept: scaled by
// the smaller factor and centred, leaving empty bands on the two sides that do not fit.
services::ImageRect proportionalRect(services::ImageSize source, services::ImageSize target);

// A smaller JPEG replacement for an image attachment wider than the frame allows; nothing when the
// attachment is narrow enough, holds no readable image, or cannot be redrawn. Failures are logged.
std::optional<Attachment> resizedAttachmentImage(const Attachment& attachment, double frameWidth,
                                                 const services::ImageCodec& codec, services::Log& log);

// Replaces the over-wide attachments of the units [start, start + count) for a frame of the given
// width, in place; answers how many it replaced.
long scaleAttachments(AttributedString& text, std::size_t start, std::size_t count, double frameWidth,
                      const services::ImageCodec& codec, services::Log& log);
// The same over the whole text in the fixed 300-wide frame (a text opened in the editor, old data).
long scaleAttachments(AttributedString& text, const services::ImageCodec& codec, services::Log& log);

// The whole-text scaling behind the scaler interface the start-up conversion takes.
class CodecAttachmentScaler : public AttachmentScaler {
public:
    CodecAttachmentScaler(const services::ImageCodec& codec, services::Log& log) : codec_(codec), log_(log) {}
    long scaleAttachments(AttributedString& text) override;

private:
    const services::ImageCodec& codec_;
    services::Log& log_;
};

} // namespace richtext
