#pragma once

#include "i18n/Translate.h"
#include "mail/MailFailure.h"
#include "mail/MimeMessage.h"
#include "mail/SmtpTransport.h"
#include "platform/services/Scheduler.h"
#include "tasks/TaskRunner.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    bool keepTranscript = false;
    // How long a sender waits for the keyring's answer before the user is told why mail waits.
    double passwordWaitNoticeSeconds = 10;
};

// How the connection is encrypted: STARTTLS after the greeting, or TLS from the first byte. Absent: TLS on
// connect on port 465 only.
inline constexpr const char* kConnectionKey = "smtpConnectionAD";
inline constexpr std::int64_t kStartTls = 0;
inline constexpr std::int64_t kTlsOnConnect = 1;
// Extra certificate authorities trusted for the mail server (a file of PEM certificates); empty: only
// the system's.
inline constexpr const char* kCaFileKey = "smtpCAFileAD";

// The panel texts, as the user sees them.
inline constexpr const char* kAuthenticationFailedText = i18n::noop(
    "Authentication Failed!  The mail message could not be sent.  Make sure your mail server username and "
    "password are correct.");
inline constexpr const char* kTimedOutText = i18n::noop("Error Sending Mail Message:connection timed out");
inline constexpr const char* kTimedOutLog = "Error Sending Mail Message: Connection timed out";
inline constexpr const char* kNotSentPrefix = "Error Sending Mail Message: Message not sent: ";
inline constexpr const char* kWaitingForKeyringText = i18n::noop(
    "Mail is waiting for your keyring.  Dorvane needs the mail server password from it: answer the "
    "keyring's prompt (unlock it, or choose a password for a new keyring) and the waiting messages go out.");
inline constexpr const char* kPlainInClearText = i18n::noop(
    "The mail message was not sent.  Your mail server asks for the password in plain text, and without "
    "SSL it would cross the network unencrypted.  Turn on SSL in the Mail Server preferences, or choose "
    "CRAM-MD5 authentication.");

// One message: queued, waiting for its turn under the pacing, one conversation, then finished (sent or
// reported in an error panel). Never retried. (SSMTP on the Mac.)
class MailSender {
public:
    enum class State { created, queued, conversation, finished };

    explicit MailSender(SenderServices services);
    ~MailSender();
    MailSender(const MailSender&) = delete;
    MailSender& operator=(const MailSender&) = delete;

    // Queues the message and returns at once.
    void sendMessageTo(const std::string& to, const std::string& subject, const std::string& message,
                       bool asHTML, std::vector<InlinePart> images = {});

    // How a finished message ended, for whoever waits on it (the test buttons): an empty text when it
    // was sent, else what failed, in the panel's words with less of the server's reply.
    using Finished = std::function<void(const SmtpOutcome& outcome, const std::string& failure)>;
    // The test buttons' message: it starts as soon as no other conversation runs, without waiting for
    // a beat, and its failure goes to finished instead of an error panel.
    void sendNow(Finished finished);

    State state() const { return state_; }
    // The request of the conversation, password removed (for tests and diagnostics).
    const std::optional<SmtpRequest>& lastRequest() const { return lastRequest_; }
    const SmtpOutcome* outcome() const { return outcome_ ? &*outcome_ : nullptr; }

private:
    struct Settings;

    void sendQueuedMessage();
    std::string orUnmovedPassword(std::string fromStore) const;
    void passwordArrived(std::string password);
    void doSendMessageTo();
    void startConversation(const Settings& settings, std::string password);
    void report(const std::string& panel, const std::string& logLine, const SmtpOutcome& outcome,
                const std::string& brief);
    void conversationEnded(const SmtpOutcome& outcome);
    void refuse(const char* text, std::initializer_list<std::string_view> values);
    void cleanup();

    SenderServices s_;
    State state_ = State::created;
    bool isHTML_ = false;
    std::string recipient_;
    std::string subjectString_;
    std::string messageString_;
    std::vector<InlinePart> images_;
    services::Scheduler::TimerId mailTimer_ = 0;
    services::Scheduler::TimerId noticeTimer_ = 0;
    bool needsPassword_ = false;
    bool passwordPending_ = false; // asked of the keyring, no answer yet
    std::optional<std::string> password_;
    bool immediate_ = false;
    Finished finished_;
    std::optional<SmtpRequest> lastRequest_;
    std::optional<SmtpOutcome> outcome_;
    FailureContext context_;
    tasks::Owner owner_; // last: answers to a sender that is gone are dropped
};

} // namespace mail
