#include "richtext/OldRichTextConversion.h"

#include "plist/KeyedArchiveReader.h"
#include "richtext/AttributedStringArchive.h"
#include "richtext/TypedstreamAttributedString.h"

#include <optional>
#include <string>

namespace richtext {

namespace {

constexpr const char* kRichTextKey = "reminderRTFs";

class NoScaling : public AttachmentScaler {
public:
    long scaleAttachments(AttributedString&) override { return 0; }
};

bool isKeyedArchive(const plist::Data& bytes) {
    if (!plist::looksLikeBinaryPropertyList(bytes))
        return false;
    try {
        return plist::ArchiveReader::looksLikeKeyedArchive(plist::readBinaryPropertyList(bytes));
    } catch (const plist::ParseError&) {
        return false;
    }
}

enum class Outcome { Next, Failed };

// Rewrites one data element in place when it holds old rich text. Data that is empty, already keyed or
// not an attributed string stays as it is. Data that cannot be read at all stays as well, with its
// reason logged: one unreadable text must not keep the others from being converted.
Outcome convertData(plist::Value& element, long index, services::Log& log, AttachmentScaler& scaler) {
    const plist::Data& bytes = element.asData();
    if (bytes.empty() || isKeyedArchive(bytes)) {
        log.line("We have our representation of null RTF data");
        return Outcome::Next;
    }
    std::optional<AttributedString> text;
    try {
        text = decodeTypedstreamAttributedString(bytes);
    } catch (const NotAttributedStringError&) {
        log.line("We have our representation of null RTF data");
        return Outcome::Next;
    } catch (const plist::ParseError& e) {
        log.line("Old RTF data at index " + std::to_string(index) + " could not be read: " + e.what());
        return Outcome::Next;
    }
    long scaled = 0;
    try {
        scaled = scaler.scaleAttachments(*text);
    } catch (const std::exception& e) { // the text is still good, only its images stay large
        log.line(e.what());
    }
    if (scaled > 0)
        log.line(std::to_string(scaled) + " Scaled");
    try {
        element = plist::Value(encodeAttributedString(*text));
    } catch (const std::exception&) {
        log.line("Uh Oh - archivedDataWithRootObject - there was a problem converting the RTF data! Index: " +
                 std::to_string(index));
        return Outcome::Failed;
    }
    return Outcome::Next;
}

} // namespace

void convertOldRichText(services::PreferencesStore& preferences, services::Log& log) {
    NoScaling none;
    convertOldRichText(preferences, log, none);
}

void convertOldRichText(services::PreferencesStore& preferences, services::Log& log,
                        AttachmentScaler& scaler) {
    auto stored = preferences.value(kRichTextKey);
    if (!stored || !stored->isArray())
        return;
    plist::Array elements = stored->asArray();
    bool failed = false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        auto index = static_cast<long>(i);
        if (!elements[i].isData()) {
            log.line(
                "Uh Oh - unarchiveObjectWithData - there was a problem converting the RTF data! Index: " +
                std::to_string(index));
            return;
        }
        if (convertData(elements[i], index, log, scaler) == Outcome::Failed)
            failed = true;
    }
    if (!failed)
        preferences.set(kRichTextKey, plist::Value(std::move(elements)));
}

} // namespace richtext
