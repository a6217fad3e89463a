/*
 * Checks the documents composed for printing, from the reminder queue in rich and plain form and
 * from a list of alerts. The compose functions take the data and a locality and return the
 * document; the rich ones also take a log, which gets a line when stored rich text can't be
 * decoded. The expected documents are put together by hand: a heading, then for each entry a rule
 * of dashes, a date line and the body.
 */
#include "print/PrintDocuments.h"

#include "RecordingLog.h"
#include "richtext/AttributedStringArchive.h"
#include "store/ReminderQueue.h"

#include <gtest/gtest.h>

namespace {

using namespace richtext;
using testing_support::RecordingLog;

const dates::Locality kNewYork{"America/New_York", "en_US"};
// Monday 2 March 2015, 21:05 in New York; and the day after, 08:00.
constexpr plist::Date kMondayEvening{447041100.0};
// 39300 seconds after the evening date, which is the 10 hours 55 minutes from 21:05 to 08:00.
constexpr plist::Date kTuesdayMorning{447080400.0};
const std::string kDashes(65, '-');

// Two runs: "Call " in bold fills positions 0 to 4, and the attachment character carrying the
// image sits at position 5.
AttributedString styledWithImage() {
    Font bold;
    bold.name = "Helvetica-Bold";
    bold.size = 14;
    Attachment image;
    image.fileName = "dot.png";
    image.contents = {0x89, 'P', 'N', 'G'};
    AttributedString text(u"Call ", {{kFontAttribute, bold}});
    text.append(std::u16string(1, kAttachmentCharacter), {{kAttachmentAttribute, image}});
    return text;
}

// Appends the entries in the order given, without sorting, so a test can put a later date first.
// Empty data stands for a reminder without rich text.
store::ReminderQueue queueOf(const std::vector<std::tuple<plist::Date, std::string, plist::Data>>& entries) {
    store::ReminderQueue queue;
    for (const auto& [due, text, rtf] : entries) {
        store::ReminderEntry entry = store::newReminderEntry(plist::Date{0});
        entry.dueDate = due;
        entry.description = text;
        entry.rtf = rtf;
        queue.append(entry);
    }
    return queue;
}

// Widens byte by byte, which is right only for ASCII input.
std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(PrintDocuments, EmptyQueueAndNoAlertsGiveTheHeadingAlone) {
    RecordingLog log;
    const store::ReminderQueue empty;
    // The rich heading ends after one newline because each rich entry starts with its own; the
    // plain heading already includes the blank line.
    EXPECT_EQ(print::composeQueueRich(empty, log, kNewYork), AttributedString(u"Reminders \n"));
    EXPECT_EQ(print::composeQueuePlain(empty, kNewYork), "Reminders \n\n");
    EXPECT_EQ(print::composeAlerts({}, log, kNewYork), AttributedString(u"Reminders \n"));
    EXPECT_TRUE(log.lines.empty());
}

TEST(PrintDocuments, PlainQueueInQueueOrderWithSeparatorsAndDateLines) {
    // Tuesday stays ahead of Monday, as queued. The first entry has rich text reading "Call ", yet
    // the plain document takes its description, "Buy milk".
    const auto queue = queueOf({{kTuesdayMorning, "Buy milk", encodeAttributedString(styledWithImage())},
                                {kMondayEvening, "Water\nthe plants", {}}});
    EXPECT_EQ(print::composeQueuePlain(queue, kNewYork),
              "Reminders \n\n" + kDashes + "\nTue 3/3/2015 08:00 AM\n \nBuy milk\n \n" + kDashes +
                  "\nMon 3/2/2015 09:05 PM\n \nWater\nthe plants\n \n");
}

TEST(PrintDocuments, RichQueueKeepsStylesAndImagesAndFallsBackToPlainText) {
    RecordingLog log;
    const AttributedString styled = styledWithImage();
    // The three possible bodies: decodable rich text, no rich text, and bytes that don't decode.
    const auto queue = queueOf({{kMondayEvening, "Call", encodeAttributedString(styled)},
                                {kTuesdayMorning, "No styles here", {}},
                                {kTuesdayMorning, "Unreadable", {1, 2, 3}}});

    AttributedString expected(u"Reminders \n");
    expected.append(u16("\n" + kDashes + "\nMon 3/2/2015 09:05 PM\n \n"));
    expected.append(styled);
    expected.append(u16("\n" + kDashes + "\nTue 3/3/2015 08:00 AM\n \n"));
    expected.append(u"No styles here");
    expected.append(u16("\n" + kDashes + "\nTue 3/3/2015 08:00 AM\n \n")); // and no body
    const AttributedString document = print::composeQueueRich(queue, log, kNewYork);
    EXPECT_EQ(document, expected);
    // Only the undecodable entry logs; empty data goes to the description silently.
    EXPECT_EQ(log.lines, std::vector<std::string>{"No data to unarchive"});

    // The composed pieces carry no attributes; the body keeps its font and its image.
    EXPECT_TRUE(document.attributesAt(0).empty());
    // The text before the body is ASCII, so the offset found in the string also serves as the
    // position in the attributed text.
    const std::size_t body = document.plainText().find("Call");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(std::get<Font>(document.attributesAt(body).at(kFontAttribute)).name, "Helvetica-Bold");
    EXPECT_EQ(std::get<Attachment>(document.attributesAt(body + 5).at(kAttachmentAttribute)).fileName,
              "dot.png");
}

TEST(PrintDocuments, AlertsOldestFirstAndWithoutRichTextWithTheirPlainText) {
    RecordingLog log;
    const AttributedString styled = styledWithImage();
    // Monday, Tuesday, Monday come out in just this order: the list is printed as passed in.
    const std::vector<print::AlertToPrint> alerts = {
        {kMondayEvening, encodeAttributedString(styled), "styled"},
        {kTuesdayMorning, {}, "Call the plumber"},
        {kMondayEvening, {9, 9}, "unreadable"}};

    AttributedString expected(u"Reminders \n");
    expected.append(u16("\n" + kDashes + "\nMon 3/2/2015 09:05 PM\n \n"));
    expected.append(styled);
    expected.append(u16("\n" + kDashes + "\nTue 3/3/2015 08:00 AM\n \nCall the plumber"));
    // The plain text "unreadable" is not used here. It replaces missing rich text, not rich text
    // that fails to decode.
    expected.append(u16("\n" + kDashes + "\nMon 3/2/2015 09:05 PM\n \n"));
    EXPECT_EQ(print::composeAlerts(alerts, log, kNewYork), expected);
    EXPECT_EQ(log.lines, std::vector<std::string>{"No data to unarchive"});
}

TEST(PrintDocuments, DateLineFollowsTheLocale) {
    RecordingLog log;
    const auto queue = queueOf({{kMondayEvening, "x", {}}});
    // Berlin is six hours ahead of New York here, so Monday 21:05 becomes Tuesday 03:05 and the
    // weekday and date change along with the format.
    const std::string plain = print::composeQueuePlain(queue, {"Europe/Berlin", "de_DE"});
    EXPECT_NE(plain.find("\nDi., 3.3.2015, 03:05\n \n"), std::string::npos) << plain;
}

} // namespace
