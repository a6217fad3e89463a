#pragma once

#include "i18n/Translate.h"
#include "mail/MailPacing.h"
#include "mail/MailSender.h"
#include "mail/Notifier.h"

#include <memory>
#include <string>
#include <vector>

namespace services {
class Network;
class ScriptRunner;
class UserIdentity;
} // namespace services

namespace mail {

// Everything the notifications work through; all must outlive the notifier.
struct MailServices {
    services::Scheduler& scheduler;
    services::Clock& clock;
    services::PreferencesStore& prefs;
    services::Log& log;
    services::Dialogs& dialogs;
    alerts::AlertWindows& alerts;
    services::CredentialStore& credentials;
    services::Network& network;
    services::ScriptRunner& scripts;
    services::UserIdentity& identity;
    SmtpTransport& transport;
};

struct MailConfig {
    std::string defaultSmsGatewayDomain; // for the carrier suffix "Unsure"
    PacingTimes pacing = {};
    double timeoutSeconds = 30;
    bool keepTranscript = false; // tests read the redacted conversation
    double passwordWaitNoticeSeconds = 10;
};

inline constexpr const char* kNotConnectedTitle = i18n::noop("You are not connected to the Internet.");
inline constexpr const char* kRunDiagnosticsQuestion = i18n::noop("Do you want to run Network Diagnostics?");

// The reminders' email and SMS: the network test, the recipient, the mail script or a paced sender.
class MailNotifier : public Notifier {
public:
    MailNotifier(MailServices services, MailConfig config);
    ~MailNotifier() override;

    void sendEmailWithSubject(const std::string& subject, const std::string& message) override;
    bool sendEmailWithSubjectHTML(const std::string& subject, const plist::Data& rtfData) override;
    void sendSMSWithSubject(const std::string& subject, const std::string& message) override;
    std::int64_t outgoingMailCount() const override { return pacing_.outgoingMailCount; }

    // True when the network is up; otherwise asks whether to open the network settings, and false. The
    // message is the whole question, a literal marked with i18n::noop().
    bool checkNetworkConnection(const std::string& message);
    // The same test without a question. Only a positive "offline" counts, and a mail server on this
    // machine or the local network is reachable whatever the desktop says of the Internet.
    bool networkConnectionIsUp() const;
    bool useMailScript() const;
    // The mail script with the four values in place; false when it could not be started.
    bool runMailScript(const std::string& recipientName, const std::string& recipientAddress,
                       const std::string& subject, const std::string& content);
    void startNetworkDiagnosis();
    // A new paced sender for one message.
    MailSender& sendMessageTo(const std::string& to, const std::string& subject, const std::string& message,
                              bool asHTML, std::vector<InlinePart> images = {});
    // A test button's message: sent as soon as no other conversation runs, its outcome to finished
    // (an empty failure when it was sent) instead of an error panel.
    void sendTestMessage(const std::string& to, const std::string& subject, const std::string& message,
                         MailSender::Finished finished);
    std::string smsGatewayAddress(const std::string& phone, const std::string& carrierSuffix) const;

    // The rate changed in the preferences.
    void beatChanged() { pacing_.beatChanged(); }
    MailPacing& pacing() { return pacing_; }
    const std::vector<std::unique_ptr<MailSender>>& emailMessages() const { return emailMessages_; }
    services::UserIdentity& identity() { return s_.identity; }

private:
    SenderServices senderServices();

    MailServices s_;
    MailConfig config_;
    MailPacing pacing_;
    std::vector<std::unique_ptr<MailSender>> emailMessages_;
};

} // namespace mail
