/*
 * Checks the text that makes up a mail, from single header values to a whole multipart message.
 * Encoded text is mostly checked by decoding it again and comparing it with the input, while line
 * lengths, line ends and allowed bytes are checked on the encoded form. The message tests share
 * one set of parts with a fixed time and boundary token, so headers and boundaries can be compared
 * literally.
 */
#include "mail/MimeMessage.h"

#include "MailTestSupport.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace mail;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Splits at CRLF only, so a lone line feed stays inside its line. Text that ends in CRLF gives
    // an empty last element.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
}

TEST(CleanSubject, LineFeedsBecomeSpacesAndControlAndFormatCharactersGo) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Call\nAlice", "Call Alice"},
        {"Call\tAlice", "CallAlice"},
        {"a\r\nb", "a b"},
        {"zero\u200Bwidth", "zerowidth"},       // Cf
        {"bidi\u202Eoverride", "bidioverride"}, // Cf
        {"K\xC3\xA4se \xF0\x9F\x8D\xB0", "K\xC3\xA4se \xF0\x9F\x8D\xB0"},
        {"bell\a", "bell"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanSubject(c.in), c.out) << c.in;
}

TEST(EncodeHeaderText, AsciiStaysAndOtherTextBecomesWordsThatDecodeBack) {
    EXPECT_EQ(encodeHeaderText("Reminder! Call Alice..."), "Reminder! Call Alice...");
    // Long enough to need several words, with four-byte characters that must not be split.
    std::string text = "Reminder! ";
    for (int i = 0; i < 30; ++i)
        text += "K\xC3\xA4se \xF0\x9F\x8D\xB0 ";
    const std::string encoded = encodeHeaderText(text);
    std::string decoded;
    for (const auto& line : lines(encoded)) {
        // A folded header continues on a line that begins with a space, which is not part of the
        // encoded word.
        std::string word = line.front() == ' ' ? line.substr(1) : line;
        ASSERT_LE(word.size(), 75u);
        ASSERT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
        // The prefix =?UTF-8?B? has 10 characters and the closing ?= has 2, so the payload is the
        // word's size less 12.
        std::string part = mail_test::decodeBase64(word.substr(10, word.size() - 12));
        // Each word holds whole characters.
        ASSERT_FALSE(part.empty());
        // A UTF-8 continuation byte has the top bits 10; a word that began with one would have cut
        // a character in two.
        EXPECT_NE(static_cast<unsigned char>(part.front()) & 0xC0, 0x80);
        decoded += part;
    }
    EXPECT_EQ(decoded, text);
    // Pure ASCII, yet it must be encoded: left as it is, a reader could take the =? in it for the
    // start of an encoded word.
    EXPECT_NE(encodeHeaderText("looks =?like?= a word"), "looks =?like?= a word");
}

TEST(QuotedPrintable, KeepsShortLinesAndEveryByteAndEndsLinesWithCrLf) {
    // The input mixes LF, CR and CRLF and has spaces before line ends, a line of 200 characters,
    // and lines that start with "From " or hold a single dot.
    std::string text = "Caf\xC3\xA9 = 3 \xE2\x82\xAC   \nline two\rline three\r\n";
    text += std::string(200, 'x') + " \n";
    text += "From the start\n.\nend";
    const std::string encoded = quotedPrintable(text);
    for (const auto& line : lines(encoded)) {
        EXPECT_LE(line.size(), 76u) << line;
        EXPECT_FALSE(line.ends_with(" ")) << "trailing white space would be lost: " << line;
        for (unsigned char c : line)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
    }
    EXPECT_EQ(encoded.find('\n', 0), encoded.find("\r\n") + 1);
    // Each kind of line end comes back as CRLF, and the spaces before it survive.
    std::string expected = "Caf\xC3\xA9 = 3 \xE2\x82\xAC   \r\nline two\r\nline three\r\n" +
                           std::string(200, 'x') + " \r\nFrom the start\r\n.\r\nend";
    EXPECT_EQ(mail_test::decodeQuotedPrintable(encoded), expected);
    // Mailbox files mark a new message with "From " at the start of a line, so the encoder must
    // not leave it there in plain form.
    EXPECT_EQ(encoded.find("\nFrom "), std::string::npos);
}

TEST(Rfc5322Date, IsInUtc) {
    EXPECT_EQ(rfc5322Date(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    // 1797624660 is 20805 whole days and 72660 seconds, which is 20:11.
    EXPECT_EQ(rfc5322Date(1797624660), "Fri, 18 Dec 2026 20:11:00 +0000");
}

class BuildMessage : public ::testing::Test {
protected:
    MessageParts parts() {
        MessageParts p;
        p.from = "ada@example.org";
        p.to = "5551234@sms.example.net";
        p.subject = "Reminder! Tea\nat four\t...";
        p.body = "Line one\nLine two \xE2\x98\x95";
        p.unixTime = 1797624660;
        p.boundaryToken = "0123456789abcdef";
        return p;
    }
};

TEST_F(BuildMessage, PlainTextIsOneQuotedPrintablePartOfAMixedMessage) {
    const std::string message = buildMessage(parts());
    const auto all = lines(message);
    EXPECT_EQ(message.find('\n'), message.find("\r\n") + 1);
    for (std::size_t i = 0; i + 1 < message.size(); ++i)
        if (message[i + 1] == '\n') {
            ASSERT_EQ(message[i], '\r') << "a bare line feed at " << i;
        }
    // Gives the value of the first line with that name, so Content-Type is the one of the whole
    // message and not of a part inside it.
    auto header = [&](const std::string& name) {
        for (const auto& l : all)
            if (l.starts_with(name + ": "))
                return l.substr(name.size() + 2);
        return std::string();
    };
    EXPECT_EQ(header("From"), "ada@example.org");
    EXPECT_EQ(header("To"), "5551234@sms.example.net");
    EXPECT_EQ(header("Subject"), "Reminder! Tea at four...");
    EXPECT_EQ(header("Date"), "Fri, 18 Dec 2026 20:11:00 +0000");
    EXPECT_EQ(header("Message-ID"), "<0123456789abcdef@example.org>");
    EXPECT_EQ(header("Content-Type"), "multipart/mixed; boundary=\"=_mixed_0123456789abcdef\"");
    EXPECT_NE(
        message.find("\r\n--=_mixed_0123456789abcdef\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                     "Content-Transfer-Encoding: quoted-printable\r\n\r\nLine one\r\nLine two =E2=98=95\r\n"
                     "--=_mixed_0123456789abcdef--\r\n"),
        std::string::npos)
        << message;
    EXPECT_EQ(message.find("multipart/related"), std::string::npos);
}

TEST_F(BuildMessage, HtmlWithImagesCarriesThemAsRelatedParts) {
    MessageParts p = parts();
    p.isHTML = true;
    p.body = "<p>Tea <img src=\"cid:image1.x@dorvane\"></p>";
    p.images.push_back({"image1.x@dorvane", "image/png", "cup.png", std::vector<std::uint8_t>(100, 0xAB)});
    const std::string message = buildMessage(p);
    const auto related = message.find("Content-Type: multipart/related; type=\"text/html\"");
    const auto html = message.find("Content-Type: text/html; charset=UTF-8");
    const auto image = message.find("Content-ID: <image1.x@dorvane>");
    ASSERT_NE(related, std::string::npos);
    EXPECT_LT(related, html);
    EXPECT_LT(html, image);
    EXPECT_NE(message.find("Content-Disposition: inline; filename=\"cup.png\""), std::string::npos);
    // The inner multipart must be closed before the outer one that holds it.
    EXPECT_NE(message.find("--=_related_0123456789abcdef--\r\n--=_mixed_0123456789abcdef--\r\n"),
              std::string::npos);
    // The text 3D" is three characters long, hence the + 3. If neither is found the comparison
    // still fails, as npos + 3 is not npos.
    EXPECT_EQ(message.find("cid:image1.x@dorvane"), message.find("3D\"cid:image1.x@dorvane") + 3)
        << "the src is quoted-printable: its = is written =3D";
}

} // namespace
