#pragma once

#include "richtext/AttributedString.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <optional>

namespace platform {

// Styled text in a QTextDocument and back. Fonts, colours, underline, strike-through and images are
// shown with Qt's formats; each character format also carries the attributes it was made from, so
// what Qt cannot show (paragraph styles, attributes of classes we do not model, a colour's own colour
// space) comes back unchanged as long as the user did not restyle it.

// Replaces the document's contents with the text.
void setDocumentText(QTextDocument& document, const richtext::AttributedString& text);
// Inserts the text at the cursor (replacing its selection) and leaves the cursor after it.
void insertAttributedString(QTextCursor& cursor, const richtext::AttributedString& text);

// The document, or the characters [start, end) of it, as styled text. Block ends read as the
// separator they were made from ("\n" for new ones).
richtext::AttributedString documentText(const QTextDocument& document);
richtext::AttributedString documentText(const QTextDocument& document, int start, int end);

// The character format that shows the attributes, registering an attachment's image with the document.
QTextCharFormat formatFor(QTextDocument& document, const richtext::Attributes& attributes);
// The attributes a character format stands for.
richtext::Attributes attributesOf(const QTextDocument& document, const QTextCharFormat& format);
// Text that came in by other ways than ours (pasted or dropped styled text) drawn legibly on the
// palette, as stored text is: a colour too close to its background is shown moved toward the palette's
// text colour, and kept as it came for storing. Characters [start, end).
void showReadably(QTextDocument& document, int start, int end);

} // namespace platform
