#pragma once

#include "mail/MimeMessage.h"

#include <functional>
#include <string>
#include <vector>

namespace mail {

enum class Mechanism {
    none,    // no login
    plain,   // AUTH PLAIN
    cramMd5, // AUTH CRAM-MD5
    unnamed, // a login with whatever the server offers
};

// One SMTP conversation: the account, the envelope and the finished message.
struct SmtpRequest {
    std::string host;
    int port = 587;
    bool implicitTls =
        false;          // TLS from the first byte ("TLS on connect"); otherwise useSSL asks for STARTTLS
    bool useSSL = true; // STARTTLS required
    Mechanism mechanism = Mechanism::none;
    std::string username;
    std::string password;
    std::string from;
    std::string to;
    // What the message is made of; the transport builds it away from the main thread (a large HTML body
    // takes milliseconds). A message already given is sent as it is.
    MessageParts content;
    std::string message; // headers and body, CRLF line ends
    double timeoutSeconds = 30;
    std::string caFile;          // empty: the system's certificate store
    bool keepTranscript = false; // the conversation, passwords redacted, in the outcome
};

struct SmtpOutcome {
    enum class Kind { sent, authenticationFailed, timedOut, notSent };
    // What failed, for the words of the panel.
    enum class Reason {
        none,
        certificate,      // the server's certificate is not trusted for the host name
        noEncryption,     // STARTTLS was required and not offered
        tlsFailed,        // the TLS handshake itself failed (often STARTTLS against a TLS-on-connect port)
        timedOut,         // no answer, or no progress, within the time-out
        loginRefused,     // AUTH answered with a refusal
        noLogin,          // a login was asked for and the server offers none
        senderRefused,    // MAIL FROM refused
        recipientRefused, // RCPT TO refused
        messageRefused,   // DATA or the message refused
        cannotResolve,    // the host name is unknown
        cannotConnect,    // nobody listens, or the network is unreachable
        badReply,         // a reply that is no SMTP, or one without end
        other,
    };
    Kind kind = Kind::notSent;
    Reason reason = Reason::none;
    // The server's reply that matters (lines joined by '\n', at most a few kB), empty when none.
    std::string reply;
    // The mail library's own words for what failed, when it failed.
    std::string libraryError;
    // The last command sent before things went wrong ("RCPT TO", "DATA", "the message", ...).
    std::string step;
    std::vector<std::string> transcript; // when asked for
};

// Runs conversations away from the main thread; done runs on the main thread, once per start.
class SmtpTransport {
public:
    virtual ~SmtpTransport() = default;
    virtual void start(SmtpRequest request, std::function<void(SmtpOutcome)> done) = 0;
};

} // namespace mail
