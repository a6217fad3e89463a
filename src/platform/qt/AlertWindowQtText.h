#pragma once

#include "richtext/AttributedString.h"

class QTextDocument;

namespace platform {

// Replaces the document's content by the styled text: fonts, sizes, bold and italic (as the font's name
// says), colours, underline, and attached images from their bytes. Attachments that are no image we
// can read are left out.
void renderAttributedString(const richtext::AttributedString& text, QTextDocument& document);

} // namespace platform
