#include "mail/HtmlMail.h"

#include "richtext/AttributedStringArchive.h"
#include "richtext/HtmlExport.h"

namespace mail {

HtmlMail htmlMailFromRichText(const plist::Data& rtfData) {
    const richtext::AttributedString text = richtext::decodeAttributedString(rtfData);
    HtmlMail mail;
    const std::string token = newBoundaryToken();
    mail.html =
        richtext::toHtml(text, [&](const richtext::Attachment& attachment, std::string_view mimeType) {
            InlinePart part;
            part.contentId = "image" + std::to_string(mail.images.size() + 1) + "." + token + "@dorvane";
            part.mimeType = std::string(mimeType);
            part.fileName = attachment.fileName;
            part.bytes.assign(attachment.contents.begin(), attachment.contents.end());
            mail.images.push_back(std::move(part));
            return "cid:" + mail.images.back().contentId;
        });
    return mail;
}

} // namespace mail
