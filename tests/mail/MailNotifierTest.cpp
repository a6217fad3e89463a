/*
 * Drives the notifier from the outside, through its calls for email, rich text and SMS, and checks
 * what comes out at the far end: a request on the fake transport, a script, a dialog or nothing.
 * The tests run in the fixture's virtual time, so a queued mail reaches the transport only after
 * advance(). Where nothing may be sent, time is moved on as well or the outgoing count is checked,
 * since a transport that is still empty right after the call would prove little.
 */
#include "MailFixture.h"
#include "MailTestSupport.h"
#include "mail/MailScript.h"
#include "richtext/AttributedStringArchive.h"

#include <algorithm>

namespace {

using mail_test::MailFixture;
using services::Button;
using Kind = mail::SmtpOutcome::Kind;
using State = services::Network::State;

class Notifications : public MailFixture {
protected:
    // Moves time ten seconds on, enough for a queued message to reach the transport. The reference
    // points into the transport's list, so use it before starting another message. With nothing
    // started, at() throws, which ends the test instead of reading past the list.
    const mail::SmtpRequest& onlyRequest() {
        advance(10);
        EXPECT_EQ(transport.started.size(), 1u);
        return transport.started.at(0).request;
    }
};

TEST_F(Notifications, PlainEmailGoesToTheReminderAddress) {
    notifier().sendEmailWithSubject("Reminder! Tea...", "Fri 12/18/2026 08:00 PM\n \nTea");
    const auto& request = onlyRequest();
    EXPECT_EQ(request.to, "ada@example.org");
    EXPECT_NE(request.message.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos);
    // Line ends become CR LF, and the line holding a single space arrives as "=20", because
    // quoted-printable does not allow a bare space at the end of a line.
    EXPECT_NE(request.message.find("\r\n\r\nFri 12/18/2026 08:00 PM\r\n=20\r\nTea\r\n"), std::string::npos);
}

TEST_F(Notifications, SmsGoesToThePhonesGateway) {
    notifier().sendSMSWithSubject("Reminder!", "Fri 12/18/2026 08:00 PM\nTea");
    // Built from the fixture's phone number and carrier entry, with "(Verizon)" left out.
    EXPECT_EQ(onlyRequest().to, "5551234@vtext.com");
    // The first conversation has to end here, or it would still be counted as outgoing further
    // down.
    transport.finish(Kind::sent);

    prefs.set("phoneBox", plist::Value("Unsure"));
    notifier().sendSMSWithSubject("Reminder!", "Tea");
    advance(10);
    ASSERT_EQ(transport.started.size(), 2u);
    EXPECT_EQ(transport.started[1].request.to, "5551234@gateway.example");

    prefs.set("phoneBox", plist::Value(""));
    notifier().sendSMSWithSubject("Reminder!", "Tea");
    // The one still outgoing is the second message, whose conversation was not finished; the third
    // call added nothing.
    EXPECT_EQ(notifier().outgoingMailCount(), 1) << "no SMS is formed without a carrier suffix";
}

TEST_F(Notifications, RichTextGoesAsHtmlWithItsImagesAsParts) {
    // The last character is the placeholder for an attachment. It stands at index 4, after the
    // four characters of "Tea ", and that is the range that gets the picture below.
    richtext::AttributedString text(u"Tea \uFFFC");
    richtext::Attachment picture;
    picture.fileName = "cup.png";
    picture.contents = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
    text.setAttributes(4, 1, {{richtext::kAttachmentAttribute, picture}});
    ASSERT_TRUE(
        notifier().sendEmailWithSubjectHTML("Reminder! Tea...", richtext::encodeAttributedString(text)));
    const auto& message = onlyRequest().message;
    EXPECT_NE(message.find("Content-Type: text/html; charset=UTF-8"), std::string::npos);
    const auto idStart = message.find("Content-ID: <");
    ASSERT_NE(idStart, std::string::npos);
    // 13 is the length of "Content-ID: <", so this cuts out the bare identifier between the angle
    // brackets.
    const std::string id = message.substr(idStart + 13, message.find('>', idStart) - idStart - 13);
    // 20 is the length of the searched text: 16 characters and two line ends. The first part with
    // this encoding is the HTML, and it runs to the next boundary.
    const auto bodyStart = message.find("quoted-printable\r\n\r\n") + 20;
    // Decoded before the search, because quoted-printable writes "=" as "=3D" and may break a long
    // line in the middle of the tag.
    const std::string html = mail_test::decodeQuotedPrintable(
        message.substr(bodyStart, message.find("\r\n--", bodyStart) - bodyStart));
    EXPECT_NE(html.find("<img src=\"cid:" + id + "\" alt=\"cup.png\">"), std::string::npos)
        << "the HTML refers to its image part";
    // The image travels once, as its own part, and is not embedded in the HTML a second time.
    EXPECT_EQ(message.find("data:image"), std::string::npos);
}

TEST_F(Notifications, RichTextThatIsNoTextFallsBack) {
    // Empty data is turned down without a log entry, while bytes that are no archive are logged.
    // The log is not cleared, so the check that it is silent has to come before the second call.
    EXPECT_FALSE(notifier().sendEmailWithSubjectHTML("s", {}));
    EXPECT_FALSE(log.contains("No data to unarchive"));
    EXPECT_FALSE(
        notifier().sendEmailWithSubjectHTML("s", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c'}));
    EXPECT_TRUE(log.contains("No data to unarchive"));
    EXPECT_EQ(notifier().outgoingMailCount(), 0);
}

TEST_F(Notifications, OfflineAsksAboutTheNetworkSettingsAndSendsNothing) {
    network.current = State::offline;
    // The answer must be in place before the call, as the question is asked while the mail is
    // being sent.
    dialogs.answerNext(Button::Default);
    notifier().sendSMSWithSubject("Reminder!", "Tea");
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, "You are not connected to the Internet.");
    EXPECT_EQ(dialogs.asked[0].message,
              "The reminder SMS can't be sent. Do you want to run Network Diagnostics?");
    EXPECT_EQ(dialogs.asked[0].defaultButton, "OK");
    EXPECT_EQ(dialogs.asked[0].alternateButton, "No");
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(network.diagnoses, 1);

    dialogs.answerNext(Button::Alternate);
    notifier().sendEmailWithSubject("Reminder!", "Tea");
    EXPECT_EQ(dialogs.asked.back().message,
              "The reminder email can't be sent. Do you want to run Network Diagnostics?");
    // Unchanged at 1: the second answer was No.
    EXPECT_EQ(network.diagnoses, 1);
    EXPECT_EQ(notifier().outgoingMailCount(), 0);
    // Time moves on so that a mail held back for later would show itself.
    advance(30);
    EXPECT_TRUE(transport.started.empty());
}

// An unknown state counts as connected, so a machine that cannot tell still tries to send.
TEST_F(Notifications, OnlyAPositiveOfflineCountsAsDown) {
    network.current = State::unknown;
    EXPECT_TRUE(notifier().networkConnectionIsUp());
    network.current = State::offline;
    EXPECT_FALSE(notifier().networkConnectionIsUp());
    // The state stays offline in this loop, so the server's name alone makes the difference.
    for (const char* host : {"127.0.0.1", "localhost", "192.168.1.2", "mailhost"}) {
        prefs.set("smtpServerNameAD", plist::Value(host));
        EXPECT_TRUE(notifier().networkConnectionIsUp())
            << "a server on this machine or the local network: " << host;
    }
}

TEST_F(Notifications, TheMailScriptTakesEverythingWhenItIsOn) {
    prefs.set("UseMailScript", plist::Value(true));
    // Offline on purpose for the first call: rich text is turned down with the script on, and this
    // shows that it happens without the network question.
    network.current = State::offline;
    EXPECT_FALSE(notifier().sendEmailWithSubjectHTML("s", {1, 2, 3})) << "without a question";
    EXPECT_TRUE(dialogs.asked.empty());
    network.current = State::online;

    notifier().sendEmailWithSubject("Say \"hi\"", "It's tea time");
    notifier().sendSMSWithSubject("Reminder!", "Tea");
    ASSERT_EQ(scripts.scripts.size(), 2u);
    EXPECT_EQ(scripts.scripts[0],
              mail::fillScriptTemplate(mail::sendMailTemplate(),
                                       {"Ada Lovelace", "ada@example.org", "Say \"hi\"", "It's tea time"}));
    // SMS takes the same way out through the script, already addressed to the phone's gateway.
    EXPECT_NE(scripts.scripts[1].find("recipient_address='5551234@vtext.com'"), std::string::npos);
    // A single quote cannot stand inside a single-quoted shell word. So "It's" closes the quotes,
    // adds an escaped quote and opens them again, and the message cannot end the word early.
    EXPECT_NE(scripts.scripts[0].find("content='It'\\''s tea time'"), std::string::npos);
    advance(30);
    EXPECT_TRUE(transport.started.empty());
    EXPECT_EQ(notifier().outgoingMailCount(), 0);
}

// The script writes the Subject header as given: encoded words on one line, never raw 8-bit text.
TEST_F(Notifications, TheMailScriptsSubjectIsEncodedWords) {
    prefs.set("UseMailScript", plist::Value(true));
    const std::string subject =
        "Reminder! K\xC3\xA4se und Kuchen \xF0\x9F\x8D\xB0 um vier, mit einer langen Zeile";
    notifier().sendEmailWithSubject(subject, "Tea");
    ASSERT_EQ(scripts.scripts.size(), 1u);
    const std::string& script = scripts.scripts[0];
    const auto start = script.find("subject='");
    ASSERT_NE(start, std::string::npos);
    // 9 is the length of "subject='". The next quote ends the value, as encoded words contain
    // none.
    const std::string value = script.substr(start + 9, script.find('\'', start + 9) - start - 9);
    EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << value;
    std::string decoded;
    std::size_t words = 0;
    // 10 is the length of the opening marker and 2 that of the closing one, so the search goes on
    // right behind a word that was read. The counter is raised after each word found.
    for (std::size_t at = 0; (at = value.find("=?UTF-8?B?", at)) != std::string::npos; ++words) {
        const auto end = value.find("?=", at + 10);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end + 2 - at, 75u) << "an encoded word is at most 75 characters";
        decoded += mail_test::decodeBase64(value.substr(at + 10, end - at - 10));
        at = end + 2;
    }
    // Of the 75 characters the markers take 12, which leaves room for 60 of Base64, or 45 bytes.
    // This subject has 63 bytes, so one word cannot hold it.
    EXPECT_GE(words, 2u);
    // The decoded pieces are joined without anything between them, so no character may be lost or
    // added where the subject was divided.
    EXPECT_EQ(decoded, subject);
    EXPECT_TRUE(std::all_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x80; }));

    // A subject of plain ASCII stays readable, and its double quotes need no escape between single
    // quotes.
    notifier().sendEmailWithSubject("Plain \"ASCII\" stays", "Tea");
    EXPECT_NE(scripts.scripts[1].find("subject='Plain \"ASCII\" stays'"), std::string::npos);
}

TEST_F(Notifications, FinishedSendersAreLetGo) {
    notifier().sendEmailWithSubject("one", "x");
    advance(10);
    transport.finish(Kind::sent);
    notifier().sendEmailWithSubject("two", "x");
    // One, not two: the finished sender of the first mail is gone and the second is still there.
    // Otherwise the list would grow with the number of mails sent.
    EXPECT_EQ(notifier().emailMessages().size(), 1u);
}

} // namespace
