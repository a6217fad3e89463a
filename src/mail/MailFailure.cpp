#include "mail/MailFailure.h"

#include "i18n/Translate.h"
#include "mail/MailSender.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace mail {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// The length of the UTF-8 sequence at text[i] and its code point; 0 when the bytes there are not UTF-8.
std::size_t sequenceAt(std::string_view text, std::size_t i, char32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char b0 = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (b0 < 0x80) {
        code = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, code = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, code = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, code = b0 & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool isControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

std::string hex(const char* format, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string englishSeconds(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, std::abs(value - std::round(value)) < 1e-9 ? "%.0f" : "%.1f", value);
    return std::string(buffer) + (value == 1 ? " second" : " seconds");
}

std::string seconds(double value) {
    if (std::abs(value - std::round(value)) < 1e-9)
        return i18n::trnc("waited", "%n second", "%n seconds", static_cast<std::int64_t>(std::round(value)));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    // TRANSLATORS: how long the mail server was waited for; %1 is a number with one decimal, "1.5"
    return i18n::fill(i18n::trc("waited", "%1 seconds"), {buffer});
}

std::string server(const FailureContext& c) {
    return c.host + ":" + std::to_string(c.port);
}

// The step, as a reader of the panel knows it: the end of "did not answer for 30 seconds after …".
// The conversation's own steps ("MAIL FROM", "DATA") are the protocol's names.
std::string stepWords(const std::string& step, bool shown) {
    if (step == "the connection")
        // TRANSLATORS: ends "the mail server did not answer for 30 seconds after …"
        return shown ? i18n::trc("after", "connecting") : "connecting";
    if (step == "the message")
        // TRANSLATORS: ends "the mail server did not answer for 30 seconds after …"
        return shown ? i18n::trc("after", "the message was sent") : "the message was sent";
    return step;
}

// A sentence as the log keeps it (English) and as the panel shows it.
struct Sentence {
    std::string log;
    std::string shown;
};

// text is a literal marked with i18n::noop().
Sentence say(const char* text, std::initializer_list<std::string_view> values) {
    return {i18n::fill(text, values), i18n::fill(i18n::translated(text), values)};
}

} // namespace

std::string logSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = sequenceAt(text, i, code);
        if (length == 0) {
            out += hex("\\x%02X", static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (code == '\n')
            out += "\\n";
        else if (code == '\r')
            out += "\\r";
        else if (code == '\t')
            out += "\\t";
        else if (isControl(code))
            out += code < 0x80 ? hex("\\x%02X", unsigned(code)) : hex("\\u%04X", unsigned(code));
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string replyExcerpt(std::string_view reply, std::size_t maxLines, std::size_t maxColumns) {
    std::vector<std::string> lines(1);
    std::vector<std::size_t> columns(1, 0);
    bool cut = false;
    for (std::size_t i = 0; i < reply.size();) {
        char32_t code = 0;
        std::size_t length = sequenceAt(reply, i, code);
        std::string_view piece = length ? reply.substr(i, length) : std::string_view(kReplacement);
        i += length ? length : 1;
        if (code == '\r' && length)
            continue;
        if (code == '\n' && length) {
            if (lines.size() == maxLines) {
                cut = i < reply.size();
                break;
            }
            lines.emplace_back();
            columns.push_back(0);
            continue;
        }
        if (length && isControl(code))
            piece = code == '\t' ? std::string_view(" ") : std::string_view(kReplacement);
        if (columns.back() == maxColumns) {
            lines.back() += kEllipsis;
            ++columns.back();
            continue;
        }
        if (columns.back() > maxColumns)
            continue;
        lines.back() += piece;
        ++columns.back();
    }
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k)
        out += (k ? "\n" : "") + lines[k];
    if (cut)
        out += "\n" + std::string(kEllipsis);
    return out;
}

FailureReport describeFailure(const SmtpOutcome& o, const FailureContext& c) {
    using Reason = SmtpOutcome::Reason;
    // Said in parentheses after the failure, or nothing.
    const std::string library = o.libraryError.empty() ? std::string() : " (" + o.libraryError + ")";
    Sentence sentence;
    bool sayTheReply = !o.reply.empty();
    switch (o.reason) {
    case Reason::none:
        return {};
    case Reason::certificate:
        // TRANSLATORS: %1 is the mail server's name in quotes; %2 is the mail library's own words in
        // parentheses, " (…)", or nothing
        sentence = say(i18n::noop("Error Sending Mail Message: Message not sent: the certificate of the mail "
                                  "server is not valid for the name %1%2. Nothing was sent to it. Check the "
                                  "server name in the Mail Server preferences."),
                       {quoted(c.host), library});
        break;
    case Reason::noEncryption:
        sentence = say(
            // TRANSLATORS: %1 is the mail server, "name:port"
            i18n::noop("Error Sending Mail Message: Message not sent: the mail server %1 offers no "
                       "encryption (STARTTLS), and Dorvane does not send your login or mail "
                       "unencrypted. If the server expects TLS from the start, choose \"TLS on "
                       "connect\"."),
            {server(c)});
        break;
    case Reason::tlsFailed:
        if (c.implicitTls)
            // TRANSLATORS: %1 is the mail server, "name:port"; %2 is the mail library's own words in
            // parentheses, " (…)", or nothing
            sentence = say(i18n::noop("Error Sending Mail Message: Message not sent: no encrypted connection "
                                      "could be made with %1%2. If the server starts unencrypted and offers "
                                      "STARTTLS, choose \"STARTTLS\"."),
                           {server(c), library});
        else
            // TRANSLATORS: %1 is the mail server, "name:port"; %2 is the mail library's own words in
            // parentheses, " (…)", or nothing
            sentence = say(i18n::noop("Error Sending Mail Message: Message not sent: no encrypted connection "
                                      "could be made with %1%2. If the server expects TLS from the start, "
                                      "choose \"TLS on connect\"."),
                           {server(c), library});
        break;
    case Reason::timedOut: {
        const bool tlsHint = o.step == "the connection" && !c.implicitTls;
        // TRANSLATORS: %1 is the mail server, "name:port"; %2 how long it was waited for ("30 seconds");
        // %3 the step of the conversation ("connecting", or the protocol's name of it such as "DATA")
        sentence.shown = i18n::fill(i18n::tr("Error Sending Mail Message:connection timed out: the mail "
                                             "server %1 did not answer for %2 after %3."),
                                    {server(c), seconds(c.timeoutSeconds), stepWords(o.step, true)});
        if (tlsHint)
            sentence.shown += i18n::tr(" If the server expects TLS from the start (often port 465), choose "
                                       "\"TLS on connect\".");
        sentence.log = std::string(kTimedOutText) + ": the mail server " + server(c) +
                       " did not answer for " + englishSeconds(c.timeoutSeconds) + " after " +
                       stepWords(o.step, false) + ".";
        if (tlsHint)
            sentence.log +=
                " If the server expects TLS from the start (often port 465), choose \"TLS on connect\".";
        FailureReport report{sentence.shown,
                             std::string(kTimedOutLog) + ": " + server(c) + " silent after " +
                                 stepWords(o.step, false),
                             sentence.shown};
        report.log = logSafe(report.log);
        return report;
    }
    case Reason::loginRefused:
        sentence = {kAuthenticationFailedText, i18n::translated(kAuthenticationFailedText)};
        break;
    case Reason::noLogin:
        sentence =
            say(i18n::noop("Authentication Failed!  The mail message could not be sent.  Make sure your "
                           "mail server username and password are correct.  The mail server offers no "
                           "login of the kind chosen; choose another authentication, or None."),
                {});
        break;
    case Reason::senderRefused:
        // TRANSLATORS: %1 is the sender's email address in quotes
        sentence = say(i18n::noop("Error Sending Mail Message: Message not sent: the mail server refused the "
                                  "sender address %1."),
                       {quoted(c.from)});
        break;
    case Reason::recipientRefused:
        // TRANSLATORS: %1 is the recipient's email address in quotes
        sentence = say(i18n::noop("Error Sending Mail Message: Message not sent: the mail server refused the "
                                  "recipient address %1."),
                       {quoted(c.to)});
        break;
    case Reason::messageRefused:
        sentence = say(i18n::noop("Error Sending Mail Message: Message not sent: the mail server refused the "
                                  "message."),
                       {});
        break;
    case Reason::cannotResolve:
        // TRANSLATORS: %1 is the mail server's name in quotes; %2 is the mail library's own words in
        // parentheses, " (…)", or nothing
        sentence = say(i18n::noop("Error Sending Mail Message: Message not sent: the mail server %1 was not "
                                  "found%2."),
                       {quoted(c.host), library});
        break;
    case Reason::cannotConnect:
        // TRANSLATORS: %1 is the mail server, "name:port"; %2 is the mail library's own words in
        // parentheses, " (…)", or nothing
        sentence = say(i18n::noop("Error Sending Mail Message: Message not sent: no connection could be made "
                                  "with %1%2."),
                       {server(c), library});
        break;
    case Reason::badReply:
        sentence = say(
            // TRANSLATORS: %1 is the mail server, "name:port"; %2 is the mail library's own words in
            // parentheses, " (…)", or nothing
            i18n::noop("Error Sending Mail Message: Message not sent: the reply of the mail server "
                       "%1 is not one of a mail server%2."),
            {server(c), library});
        break;
    case Reason::other:
        if (o.libraryError.empty()) {
            sentence.log = i18n::fill("Error Sending Mail Message: Message not sent: the conversation failed "
                                      "(after %1).",
                                      {stepWords(o.step, false)});
            // TRANSLATORS: %1 is the step of the conversation ("connecting", or the protocol's name of it
            // such as "DATA")
            sentence.shown = i18n::fill(i18n::tr("Error Sending Mail Message: Message not sent: the "
                                                 "conversation failed (after %1)."),
                                        {stepWords(o.step, true)});
        } else {
            sentence.log = i18n::fill("Error Sending Mail Message: Message not sent: %1 (after %2).",
                                      {o.libraryError, stepWords(o.step, false)});
            sentence.shown = i18n::fill(
                // TRANSLATORS: %1 is the mail library's own description of the failure (English); %2 the step
                // of the conversation ("connecting", or the protocol's name of it such as "DATA")
                i18n::tr("Error Sending Mail Message: Message not sent: %1 (after %2)."),
                {o.libraryError, stepWords(o.step, true)});
        }
        break;
    }
    FailureReport report;
    report.panel = sentence.shown;
    report.log = sentence.log;
    report.brief = sentence.shown;
    if (sayTheReply) {
        // TRANSLATORS: before the mail server's own words, in an error panel
        const std::string answered = i18n::tr("The server answered:");
        report.panel += "\n\n" + answered + "\n" + replyExcerpt(o.reply);
        report.brief += "\n\n" + answered + "\n" + replyExcerpt(o.reply, 3, 60);
        report.log += " Server: " + replyExcerpt(o.reply, 3, 200);
    }
    report.log = logSafe(report.log);
    return report;
}

} // namespace mail
