/*
 * Shrinks image attachments that are too wide for a text frame by swapping them for smaller JPEGs.
 * scaleAttachments walks the runs of a text, asks resizedAttachmentImage about each attachment in
 * range and writes the replacements back once the walk is over. An attachment that yields no
 * replacement stays as it was, so one unreadable image does not stop the others.
 */
#include "richtext/AttachmentScaling.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace richtext {

// A frame of 200 allows 190 and one of 300 allows 285; from about 316 on the cap of 300 applies.
double attachmentWidthLimit(double frameWidth) {
    return std::min(frameWidth * 0.95, 300.0);
}

services::ImageRect proportionalRect(services::ImageSize source, services::ImageSize target) {
    // Single precision throughout, so sizes come out as the editor has always drawn them.
    auto sourceWidth = static_cast<float>(source.width);
    auto sourceHeight = static_cast<float>(source.height);
    auto targetWidth = static_cast<float>(target.width);
    auto targetHeight = static_cast<float>(target.height);
    if (sourceWidth == targetWidth && sourceHeight == targetHeight)
        return {0, 0, target.width, target.height};
    // A 600 x 200 source in a 300 x 300 target has factors 0.5 and 1.5: the smaller gives 300 x
    // 100, and half the spare height puts it at y = 100. The source sides are divisors here, so
    // they must not be zero.
    float widthFactor = targetWidth / sourceWidth;
    float heightFactor = targetHeight / sourceHeight;
    float scale = std::min(widthFactor, heightFactor);
    float drawnWidth = sourceWidth * scale;
    float drawnHeight = sourceHeight * scale;
    float x = 0;
    float y = 0;
    if (heightFactor > widthFactor)
        y = (targetHeight - drawnHeight) * 0.5f;
    else if (widthFactor > heightFactor)
        x = (targetWidth - drawnWidth) * 0.5f;
    return {x, y, drawnWidth, drawnHeight};
}

std::optional<Attachment> resizedAttachmentImage(const Attachment& attachment, double frameWidth,
                                                 const services::ImageCodec& codec, services::Log& log) {
    try {
        // No readable image: left as it is (the view shows such an attachment as the application icon).
        std::optional<services::ImageSize> size = codec.imageSize(attachment.contents);
        // Written as negations so that a NaN size is refused too.
        if (!size || !(size->width > 0) || !(size->height > 0))
            return std::nullopt;
        double limit = attachmentWidthLimit(frameWidth);
        // Compared in single precision, so an excess too small for a float to show does not count.
        if (!(static_cast<float>(size->width) > static_cast<float>(limit)))
            return std::nullopt;
        // With a limit of 285, a 570 x 380 image becomes 285 x 190.
        services::ImageSize target{limit, size->height * limit / size->width};
        std::optional<plist::Data> jpeg = codec.scaledJpeg(attachment.contents, target);
        if (!jpeg || jpeg->empty())
            return std::nullopt;
        // The attachment holds its bytes itself, so no temporary file stands behind it.
        Attachment replacement;
        // A new Attachment has no origin, so archiving encodes these fields instead of importing
        // the old object.
        replacement.fileName = kScaledImageFileName;
        replacement.contents = std::move(*jpeg);
        return replacement;
    } catch (const std::exception& error) {
        log.line(error.what());
        return std::nullopt;
    }
}

long scaleAttachments(AttributedString& text, std::size_t start, std::size_t count, double frameWidth,
                      const services::ImageCodec& codec, services::Log& log) {
    start = std::min(start, text.length());
    std::size_t end = start + std::min(count, text.length() - start);
    struct Replacement {
        std::size_t start;
        std::size_t length;
        Attributes attributes;
    };
    std::vector<Replacement> replacements;
    std::size_t position = 0;
    for (const AttributedString::Run& run : text.runs()) {
        std::size_t runEnd = position + run.length;
        auto found = run.attributes.find(kAttachmentAttribute);
        const auto* attachment =
            found == run.attributes.end() ? nullptr : std::get_if<Attachment>(&found->second);
        // A run that lies only partly in the range is still replaced over its full length.
        if (attachment && runEnd > start && position < end) {
            if (auto resized = resizedAttachmentImage(*attachment, frameWidth, codec, log)) {
                Attributes copy = run.attributes;
                copy[kAttachmentAttribute] = std::move(*resized);
                replacements.push_back({position, run.length, std::move(copy)});
            }
        }
        position = runEnd;
    }
    // setAttributes rebuilds the runs, which would pull them from under the loop above. It keeps
    // the text's length, so the recorded positions stay true.
    for (const Replacement& replacement : replacements)
        text.setAttributes(replacement.start, replacement.length, replacement.attributes);
    return static_cast<long>(replacements.size());
}

long scaleAttachments(AttributedString& text, const services::ImageCodec& codec, services::Log& log) {
    return scaleAttachments(text, 0, text.length(), kScalingFrameWidth, codec, log);
}

// The qualified name is needed because the member's own name hides the free functions.
long CodecAttachmentScaler::scaleAttachments(AttributedString& text) {
    return richtext::scaleAttachments(text, codec_, log_);
}

} // namespace richtext
