#include "print/PrintDocuments.h"

#include "dates/DateFormatting.h"
#include "dates/UserFormats.h"
#include "i18n/Translate.h"
#include "platform/services/Log.h"
#include "richtext/AttributedStringArchive.h"
#include "store/ReminderQueue.h"

#include <exception>

namespace print {

namespace {

// 65 hyphens each.
constexpr std::u16string_view kRichSeparator =
    u"\n-----------------------------------------------------------------\n";
constexpr const char* kPlainSeparator = "-----------------------------------------------------------------\n";
constexpr const char* kLineEnd = "\n \n";

// The print-out's first line; made when printing, so it is in the user's language of the moment.
std::string heading() {
    // TRANSLATORS: the heading of a printed list of reminders.
    return i18n::trc("print heading", "Reminders") + " \n";
}

richtext::AttributedString richHeading() {
    return richtext::AttributedString::fromUtf8(heading());
}

std::string dateLine(plist::Date date, const dates::Locality& locality) {
    return dates::dateStringWithFormat(date, dates::userDatePattern(dates::DateStyle::dateAndTime, locality),
                                       locality) +
           kLineEnd;
}

// Separator and date line, without attributes.
void appendEntryHead(richtext::AttributedString& document, plist::Date date,
                     const dates::Locality& locality) {
    document.append(kRichSeparator);
    document.append(richtext::AttributedString::fromUtf8(dateLine(date, locality)));
}

// A text storage is appended with its styles and images; anything else leaves a log line and nothing.
void appendDecoded(richtext::AttributedString& document, const plist::Data& rtf, services::Log& log) {
    // Decoding finishes before append() runs, so a failed decode leaves the separator and date
    // line in place and the caller goes on to the next entry.
    try {
        document.append(richtext::decodeAttributedString(rtf));
    } catch (const std::exception&) {
        log.line("No data to unarchive");
    }
}

// The kind is tested first because asData() throws on anything but data; a null entry thus counts
// as empty.
bool isEmptyRichText(const plist::Value& rtf) {
    return !rtf.isData() || rtf.asData().empty();
}

} // namespace

richtext::AttributedString composeQueueRich(const store::ReminderQueue& queue, services::Log& log,
                                            const dates::Locality& locality) {
    richtext::AttributedString document = richHeading();
    for (std::size_t i = 0; i < queue.size(); ++i) {
        appendEntryHead(document, queue.reminderQueue[i].asDate(), locality);
        const plist::Value& rtf = queue.reminderRTFs.at(i);
        if (isEmptyRichText(rtf))
            document.append(
                richtext::AttributedString::fromUtf8(queue.reminderDescriptions.at(i).asString()));
        else
            appendDecoded(document, rtf.asData(), log);
    }
    return document;
}

std::string composeQueuePlain(const store::ReminderQueue& queue, const dates::Locality& locality) {
    std::string document = heading() + "\n";
    for (std::size_t i = 0; i < queue.size(); ++i) {
        document += kPlainSeparator;
        document += dateLine(queue.reminderQueue[i].asDate(), locality);
        document += queue.reminderDescriptions.at(i).asString();
        document += kLineEnd;
    }
    return document;
}

richtext::AttributedString composeAlerts(const std::vector<AlertToPrint>& alerts, services::Log& log,
                                         const dates::Locality& locality) {
    richtext::AttributedString document = richHeading();
    for (const AlertToPrint& alert : alerts) {
        appendEntryHead(document, alert.thisDate, locality);
        // An alert without rich text (one made from a calendar event, say) prints its plain text, as the
        // queue does, instead of a bare date line.
        if (alert.theReminderRTFData.empty())
            document.append(richtext::AttributedString::fromUtf8(alert.theReminder));
        else
            appendDecoded(document, alert.theReminderRTFData, log);
    }
    return document;
}

} // namespace print
