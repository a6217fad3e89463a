#include "mail/MailFailure.h"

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

std::string seconds(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, std::abs(value - std::round(value)) < 1e-9 ? "%.0f" : "%.1f", value);
    return std::string(buffer) + (value == 1 ? " second" : " seconds");
}

std::string server(const FailureContext& c) {
    return c.host + ":" + std::to_string(c.port);
}

// The step, as a reader of the panel knows it.
std::string stepWords(const std::string& step) {
    if (step == "the connection")
        return "connecting";
    if (step == "the message")
        return "the message was sent";
    return step;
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
    const std::string library = o.libraryError.empty() ? std::string() : " (" + o.libraryError + ")";
    std::string sentence;
    bool sayTheReply = !o.reply.empty();
    switch (o.reason) {
    case Reason::none:
        return {};
    case Reason::certificate:
        sentence = std::string(kNotSentPrefix) +
                   "the certificate of the mail server is not valid for the name " + quoted(c.host) +
                   library +
                   ". Nothing was sent to it. Check the server name in the Mail Server preferences.";
        break;
    case Reason::noEncryption:
        sentence = std::string(kNotSentPrefix) + "the mail server " + server(c) +
                   " offers no encryption (STARTTLS), and Dorvane does not send your login or mail "
                   "unencrypted. If the server expects TLS from the start, choose \"TLS on connect\".";
        break;
    case Reason::tlsFailed:
        sentence =
            std::string(kNotSentPrefix) + "no encrypted connection could be made with " + server(c) +
            library + ". " +
            (c.implicitTls ? "If the server starts unencrypted and offers STARTTLS, choose \"STARTTLS\"."
                           : "If the server expects TLS from the start, choose \"TLS on connect\".");
        break;
    case Reason::timedOut: {
        sentence = std::string(kTimedOutText) + ": the mail server " + server(c) + " did not answer for " +
                   seconds(c.timeoutSeconds) + " after " + stepWords(o.step) + ".";
        if (o.step == "the connection" && !c.implicitTls)
            sentence +=
                " If the server expects TLS from the start (often port 465), choose \"TLS on connect\".";
        FailureReport report{
            sentence, std::string(kTimedOutLog) + ": " + server(c) + " silent after " + stepWords(o.step),
            sentence};
        report.log = logSafe(report.log);
        return report;
    }
    case Reason::loginRefused:
        sentence = kAuthenticationFailedText;
        break;
    case Reason::noLogin:
        sentence = std::string(kAuthenticationFailedText) +
                   "  The mail server offers no login of the kind chosen; choose another authentication, "
                   "or None.";
        break;
    case Reason::senderRefused:
        sentence = std::string(kNotSentPrefix) + "the mail server refused the sender address " +
                   quoted(c.from) + ".";
        break;
    case Reason::recipientRefused:
        sentence = std::string(kNotSentPrefix) + "the mail server refused the recipient address " +
                   quoted(c.to) + ".";
        break;
    case Reason::messageRefused:
        sentence = std::string(kNotSentPrefix) + "the mail server refused the message.";
        break;
    case Reason::cannotResolve:
        sentence = std::string(kNotSentPrefix) + "the mail server " + quoted(c.host) + " was not found" +
                   library + ".";
        break;
    case Reason::cannotConnect:
        sentence =
            std::string(kNotSentPrefix) + "no connection could be made with " + server(c) + library + ".";
        break;
    case Reason::badReply:
        sentence = std::string(kNotSentPrefix) + "the reply of the mail server " + server(c) +
                   " is not one of a mail server" + library + ".";
        break;
    case Reason::other:
        sentence = std::string(kNotSentPrefix) +
                   (o.libraryError.empty() ? "the conversation failed" : o.libraryError) + " (after " +
                   stepWords(o.step) + ").";
        break;
    }
    FailureReport report;
    report.panel = sentence;
    report.log = sentence;
    report.brief = sentence;
    if (sayTheReply) {
        report.panel += "\n\nThe server answered:\n" + replyExcerpt(o.reply);
        report.brief += "\n\nThe server answered:\n" + replyExcerpt(o.reply, 3, 60);
        report.log += " Server: " + replyExcerpt(o.reply, 3, 200);
    }
    report.log = logSafe(report.log);
    return report;
}

} // namespace mail
