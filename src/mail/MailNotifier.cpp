/*
 * Turns a reminder into an outgoing email or SMS. A notification reads its recipient from the
 * preferences and, once the network test passes, takes one of two routes: the user's mail script
 * is started, or a new sender joins a list owned here. These senders share one pacing object,
 * whose beat starts with the notifier, so messages handed over together still take turns. The HTML
 * variant has no script route and reports by its return value whether a sender was created.
 */
#include "mail/MailNotifier.h"

#include "mail/HtmlMail.h"
#include "mail/MailAddresses.h"
#include "mail/MailScript.h"
#include "mail/MimeMessage.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/Network.h"
#include "platform/services/PreferencesStore.h"
#include "platform/services/ScriptRunner.h"
#include "platform/services/UserIdentity.h"

#include <algorithm>
#include <exception>

namespace mail {

namespace {

// The whole question of the panel, so that it reads as one text in every language.
constexpr const char* kEmailCannotBeSent =
    i18n::noop("The reminder email can't be sent. Do you want to run Network Diagnostics?");
// Only marked for translation here; checkNetworkConnection looks the text up when it asks.
constexpr const char* kSMSCannotBeSent =
    i18n::noop("The reminder SMS can't be sent. Do you want to run Network Diagnostics?");
constexpr const char* kNoDataToUnarchive = "No data to unarchive";

} // namespace

// The pacing is built from s_ and config_, so both must stay declared before pacing_ in the class.
// The list of senders is declared after it and is therefore destroyed first, while the pacing they
// refer to still exists.
MailNotifier::MailNotifier(MailServices services, MailConfig config)
    : s_(services), config_(std::move(config)), pacing_(s_.scheduler, s_.prefs, s_.log, config_.pacing) {
    pacing_.startBeat();
}

MailNotifier::~MailNotifier() = default;

SenderServices MailNotifier::senderServices() {
    return SenderServices{s_.scheduler,
                          s_.clock,
                          s_.prefs,
                          s_.log,
                          s_.dialogs,
                          s_.alerts,
                          s_.credentials,
                          s_.transport,
                          pacing_,
                          config_.timeoutSeconds,
                          config_.keepTranscript,
                          config_.passwordWaitNoticeSeconds};
}

// The returned reference survives growth of the list, because each sender is a separate heap
// object. It is good only until a later call finds that sender finished and erases it.
MailSender& MailNotifier::sendMessageTo(const std::string& to, const std::string& subject,
                                        const std::string& message, bool asHTML,
                                        std::vector<InlinePart> images) {
    // Finished senders are let go here, never from inside their own callbacks.
    std::erase_if(emailMessages_,
                  [](const auto& sender) { return sender->state() == MailSender::State::finished; });
    emailMessages_.push_back(std::make_unique<MailSender>(senderServices()));
    MailSender& sender = *emailMessages_.back();
    sender.sendMessageTo(to, subject, message, asHTML, std::move(images));
    return sender;
}

void MailNotifier::sendTestMessage(const std::string& to, const std::string& subject,
                                   const std::string& message, MailSender::Finished finished) {
    sendMessageTo(to, subject, message, false).sendNow(std::move(finished));
}

bool MailNotifier::networkConnectionIsUp() const {
    if (!useMailScript() && isLocalNetworkHost(s_.prefs.stringValue("smtpServerNameAD")))
        return true;
    return s_.network.state() != services::Network::State::offline;
}

bool MailNotifier::checkNetworkConnection(const std::string& message) {
    if (networkConnectionIsUp())
        return true;
    s_.dialogs.beep();
    services::Question question;
    question.title = i18n::translated(kNotConnectedTitle);
    question.message = i18n::translated(message.c_str());
    question.defaultButton = i18n::trc("button", "OK");
    question.alternateButton = i18n::trc("button", "No");
    if (s_.dialogs.ask(question) == services::Button::Default)
        startNetworkDiagnosis();
    // False whichever button was chosen: opening the network settings does not resume the message,
    // and the callers here drop it.
    return false;
}

void MailNotifier::startNetworkDiagnosis() {
    if (!s_.network.startDiagnosis())
        s_.log.line("No network settings to open on this desktop");
}

bool MailNotifier::useMailScript() const {
    // An absent key counts as false, whatever boolValue would return for it.
    return s_.prefs.value("UseMailScript") && s_.prefs.boolValue("UseMailScript");
}

bool MailNotifier::runMailScript(const std::string& recipientName, const std::string& recipientAddress,
                                 const std::string& subject, const std::string& content) {
    // The script writes the Subject header as it is given: encoded words here, one line (RFC 2047).
    std::string header = encodeHeaderText(cleanSubject(subject));
    // Each pass turns one fold into a single space, so "A\r\n B" becomes "A B". The text shrinks
    // by two characters each time, which ends the loop.
    for (std::size_t fold; (fold = header.find("\r\n ")) != std::string::npos;)
        header.replace(fold, 3, " ");
    const std::string script =
        fillScriptTemplate(sendMailTemplate(), {recipientName, recipientAddress, header, content});
    return s_.scripts.runShellScript(script);
}

std::string MailNotifier::smsGatewayAddress(const std::string& phone,
                                            const std::string& carrierSuffix) const {
    return gatewayAddress(phone, carrierSuffix, config_.defaultSmsGatewayDomain);
}

void MailNotifier::sendEmailWithSubject(const std::string& subject, const std::string& message) {
    const std::string recipient = s_.prefs.stringValue("email");
    if (!checkNetworkConnection(kEmailCannotBeSent))
        return;
    if (useMailScript()) {
        // The result is dropped, so a script that could not be started is not reported from here.
        runMailScript(s_.identity.fullUserName(), recipient, subject, message);
        return;
    }
    sendMessageTo(recipient, subject, message, false);
}

bool MailNotifier::sendEmailWithSubjectHTML(const std::string& subject, const plist::Data& rtfData) {
    // Tested before the network, so in script mode the caller gets false without a question being
    // shown.
    if (useMailScript())
        return false;
    const std::string recipient = s_.prefs.stringValue("email");
    if (!checkNetworkConnection(kEmailCannotBeSent))
        return false;
    if (rtfData.empty())
        return false;
    // The conversion and the creation of the sender both run inside the try: a std::exception from
    // either becomes a log line and false instead of reaching the caller.
    try {
        HtmlMail mail = htmlMailFromRichText(rtfData);
        if (mail.html.empty())
            return false;
        sendMessageTo(recipient, subject, mail.html, true, std::move(mail.images));
        return true;
    } catch (const std::exception&) {
        s_.log.line(kNoDataToUnarchive);
        return false;
    }
}

void MailNotifier::sendSMSWithSubject(const std::string& subject, const std::string& message) {
    const std::string phone = s_.prefs.stringValue("sms");
    const std::string suffix = s_.prefs.stringValue("phoneBox");
    if (!checkNetworkConnection(kSMSCannotBeSent))
        return;
    const std::string address = smsGatewayAddress(phone, suffix);
    // Checked before the routes part, so neither the script nor a sender is given an empty
    // recipient.
    if (address.empty()) {
        s_.log.line("No SMS sent: the phone number or the carrier's email suffix is missing");
        return;
    }
    if (useMailScript()) {
        runMailScript(s_.identity.fullUserName(), address, subject, message);
        return;
    }
    sendMessageTo(address, subject, message, false);
}

} // namespace mail
