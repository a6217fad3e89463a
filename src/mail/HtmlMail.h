#pragma once

#include "mail/MimeMessage.h"
#include "plist/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace mail {

struct HtmlMail {
    std::string html;
    std::vector<InlinePart> images; // referred to from the HTML as "cid:" addresses
};

// A reminder's rich text (the keyed archive of its styled text) as an HTML mail body, its images as parts
// of their own: mail programs show "cid:" images where many refuse data: addresses. Throws what the
// archive reader throws for data that is no styled text.
HtmlMail htmlMailFromRichText(const plist::Data& rtfData);

} // namespace mail
