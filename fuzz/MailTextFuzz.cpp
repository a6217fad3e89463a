// What a mail server (or a typed address) hands the mail side is untrusted text: a reply goes into the
// error panel and the log, an address into headers and the SMTP envelope. Whatever the bytes, the log
// line holds no control character, the panel's excerpt is UTF-8 within its few lines, and an accepted
// mailbox can neither end a header nor add a recipient. The first byte picks the reason of the failure.
#include "mail/MailAddresses.h"
#include "mail/MailFailure.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80             ? 1
                              : (c & 0xE0) == 0xC0 ? 2
                              : (c & 0xF0) == 0xE0 ? 3
                              : (c & 0xF8) == 0xF0 ? 4
                                                   : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string safe = mail::logSafe(text);
    for (unsigned char c : safe)
        check(c >= 0x20 && c != 0x7F);
    check(isUtf8(safe));

    const std::string excerpt = mail::replyExcerpt(text, 6, 160);
    check(isUtf8(excerpt));
    std::size_t lines = 1;
    for (unsigned char c : excerpt) {
        lines += c == '\n';
        check(c == '\n' || (c >= 0x20 && c != 0x7F));
    }
    check(lines <= 7);

    mail::SmtpOutcome outcome;
    outcome.kind = mail::SmtpOutcome::Kind::notSent;
    outcome.reason = static_cast<mail::SmtpOutcome::Reason>(data[0] % 14);
    outcome.reply = text;
    outcome.libraryError = text.substr(0, 64);
    outcome.step = "RCPT TO";
    const auto report = mail::describeFailure(outcome, {"127.0.0.1", 25, false, "a@b", "c@d", 30});
    check(report.log.find_first_of("\r\n") == std::string::npos);
    check(report.panel.size() < 4096 + 2 * 64 + 1024);

    if (const auto mailbox = mail::parseMailbox(text)) {
        check(mail::isUsableAddress(mailbox->address));
        const std::string header = mail::mailboxHeader(*mailbox);
        // Line ends only as the folding of encoded words: CRLF and a space.
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (header[i] == '\r')
                check(header.compare(i, 3, "\r\n ") == 0);
            if (header[i] == '\n')
                check(i > 0 && header[i - 1] == '\r');
        }
        check(header.find(',') == std::string::npos || header.front() == '"' || header.find("=?") == 0);
    }
    return 0;
}
