#pragma once

#include "mail/MimeMessage.h"
#include "mail/SmtpTransport.h"
#include "platform/services/Scheduler.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace alerts {
class AlertWindows;
}
namespace services {
class Clock;
class CredentialStore;
class Dialogs;
class Log;
class PreferencesStore;
} // namespace services

namespace mail {

class MailPacing;

// Everything a sender works through; all must outlive it.
struct SenderServices {
    services::Scheduler& scheduler;
    services::Clock& clock;
    services::PreferencesStore& prefs;
    services::Log& log;
    services::Dialogs& dialogs;
    alerts::AlertWindows& alerts;
    services::CredentialStore& credentials;
    SmtpTransport& transport;
    MailPacing& pacing;
    double timeoutSeconds = 30;
    std::string caFile; // empty: the system's certificate store
    bool keepTranscript = false;
};

// The panel texts, as the user sees them.
inline constexpr const char* kAuthenticationFailedText =
    "Authentication Failed!  The mail message could not be sent.  Make sure your mail server username and "
    "password are correct.";
inline constexpr const char* kTimedOutText = "Error Sending Mail Message:connection timed out";
inline constexpr const char* kTimedOutLog = "Error Sending Mail Message: Connection timed out";
inline constexpr const char* kNotSentPrefix = "Error Sending Mail Message: Message not sent: ";
inline constexpr const char* kPlainInClearText =
    "The mail message was not sent.  Your mail server asks for the password in plain text, and without "
    "SSL it would cross the network unencrypted.  Turn on SSL in the Mail Server preferences, or choose "
    "CRAM-MD5 authentication.";

// One message: queued, waiting for its turn under the pacing, one conversation, then finished (sent or
// reported in an error panel). Never retried.
class SSMTP {
public:
    enum class State { created, queued, conversation, finished };

    explicit SSMTP(SenderServices services);
    ~SSMTP();
    SSMTP(const SSMTP&) = delete;
    SSMTP& operator=(const SSMTP&) = delete;

    // Queues the message and returns at once.
    void sendMessageTo(const std::string& to, const std::string& subject, const std::string& message,
                       bool asHTML, std::vector<InlinePart> images = {});

    State state() const { return state_; }
    // The request of the conversation, password removed (for tests and diagnostics).
    const std::optional<SmtpRequest>& lastRequest() const { return lastRequest_; }
    const SmtpOutcome* outcome() const { return outcome_ ? &*outcome_ : nullptr; }

private:
    struct Settings;

    void sendQueuedMessage();
    void doSendMessageTo();
    void startConversation(const Settings& settings, std::string password);
    void conversationEnded(const SmtpOutcome& outcome);
    void refuse(const std::string& panelText);
    void cleanup();

    SenderServices s_;
    State state_ = State::created;
    bool isHTML_ = false;
    std::string recipient_;
    std::string subjectString_;
    std::string messageString_;
    std::vector<InlinePart> images_;
    services::Scheduler::TimerId mailTimer_ = 0;
    std::optional<SmtpRequest> lastRequest_;
    std::optional<SmtpOutcome> outcome_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace mail
