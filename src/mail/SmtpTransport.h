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
    bool implicitTls = false; // TLS from the first byte (port 465); otherwise useSSL asks for STARTTLS
    bool useSSL = true;       // STARTTLS required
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
    Kind kind = Kind::notSent;
    // The server's last reply before QUIT when it is UTF-8 text; otherwise what went wrong, when known.
    std::string reply;
    std::vector<std::string> transcript; // when asked for
};

// Runs conversations away from the main thread; done runs on the main thread, once per start.
class SmtpTransport {
public:
    virtual ~SmtpTransport() = default;
    virtual void start(SmtpRequest request, std::function<void(SmtpOutcome)> done) = 0;
};

} // namespace mail
