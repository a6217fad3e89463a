#pragma once

#include "mail/SmtpTransport.h"

#include <string>
#include <string_view>

namespace mail {

// Where the conversation went, for the words of a failure.
struct FailureContext {
    std::string host;
    int port = 0;
    bool implicitTls = false;
    std::string from;
    std::string to;
    double timeoutSeconds = 30;
};

// A failure as the user reads it (the error panel: a sentence, then the server's own words cut to a few
// lines) and as the log keeps it (one line).
struct FailureReport {
    std::string panel;
    std::string log;
    std::string brief; // for a sheet, which does not scroll: fewer and shorter lines of the reply
};

FailureReport describeFailure(const SmtpOutcome& outcome, const FailureContext& context);

// One log line that stands for the text: CR, LF, tabs and every other control character written as
// escapes, so that nothing typed into a reminder can start a line of its own in the log.
std::string logSafe(std::string_view text);

// At most maxLines lines of the server's reply, each cut to maxColumns characters, control characters and
// bytes that are not UTF-8 replaced; "…" marks what was cut.
std::string replyExcerpt(std::string_view reply, std::size_t maxLines = 6, std::size_t maxColumns = 160);

} // namespace mail
