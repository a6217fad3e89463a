#pragma once

#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "richtext/AttributedString.h"

namespace richtext {

// Replaces the over-wide image attachments of a whole text with smaller JPEG ones and returns how many
// it replaced (the editor's attachment scaling). Without an image codec nothing can be scaled.
class AttachmentScaler {
public:
    virtual ~AttachmentScaler() = default;
    virtual long scaleAttachments(AttributedString& text) = 0;
};

// Once, at start-up, when no data version is stored: rewrites old non-keyed rich text as keyed archives.
void convertOldRichText(services::PreferencesStore& preferences, services::Log& log);
// The same, scaling the images of each converted text with the given scaler.
void convertOldRichText(services::PreferencesStore& preferences, services::Log& log,
                        AttachmentScaler& scaler);

} // namespace richtext
