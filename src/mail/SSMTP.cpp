/*
 * Takes one message from the queue to its end and reports failures to the user. sendMessageTo
 * starts a repeating poll; when the shared MailPacing is free and a beat is ready, the poll stops,
 * the settings and, if needed, the password are read, and startConversation checks them and hands
 * a request to the transport. Failed checks go to refuse, a finished conversation to
 * conversationEnded, and both end in cleanup. Password and transport answers come through
 * callbacks, which use alive_ to see whether the sender still exists.
 */
#include "mail/SSMTP.h"

#include "alerts/AlertWindows.h"
#include "mail/MailAddresses.h"
#include "mail/MailPacing.h"
#include "platform/services/Clock.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"
#include "plist/Utf.h"

#include <cmath>

namespace mail {

namespace {

// Clock time counts from 2001, the Date header's from 1970: 31 years with 8 leap days are 11323
// days of 86400 seconds.
constexpr double kUnixEpochSince2001 = 978307200.0;

std::string portText(const services::PreferencesStore& prefs) {
    auto value = prefs.value("serverPortAD");
    if (value && value->isString())
        return value->asString();
    return std::to_string(prefs.integerValue("serverPortAD"));
}

// "587", " 587 " or 587 as stored; nothing for anything that is not a port.
std::optional<int> portNumber(std::string text) {
    while (!text.empty() && text.front() == ' ')
        text.erase(text.begin());
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // Five digits at most keep std::stoi within range; the check after it then turns away 0 and
    // 70000. A sign fails here too.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::stoi(text);
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

Mechanism mechanismFor(std::int64_t authenticationIndex) {
    switch (authenticationIndex) {
    case 0:
        return Mechanism::none;
    case 2:
        return Mechanism::plain;
    case 3:
        return Mechanism::cramMd5;
    // Index 1 and unknown values take whatever login the server offers.
    default:
        return Mechanism::unnamed;
    }
}

const char* mechanismName(Mechanism mechanism) {
    switch (mechanism) {
    case Mechanism::none:
        return "none";
    case Mechanism::plain:
        return "PLAIN";
    case Mechanism::cramMd5:
        return "CRAM-MD5";
    case Mechanism::unnamed:
        break;
    }
    return "any";
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

// Copied into the password callback, so a change of preferences during the read cannot mix old and
// new values.
struct SSMTP::Settings {
    bool useSSL = true;
    Mechanism mechanism = Mechanism::none;
    std::string username;
    std::string host;
    std::string port;
    std::string from;
};

SSMTP::SSMTP(SenderServices services) : s_(std::move(services)) {}

SSMTP::~SSMTP() {
    *alive_ = false;
    // The poll holds a bare this, so it must not outlive the sender; 0 means no poll is running.
    if (mailTimer_ != 0)
        s_.scheduler.cancel(mailTimer_);
}

void SSMTP::sendMessageTo(const std::string& to, const std::string& subject, const std::string& message,
                          bool asHTML, std::vector<InlinePart> images) {
    if (state_ != State::created)
        return; // one message per sender
    isHTML_ = asHTML;
    mailTimer_ =
        s_.scheduler.scheduleRepeating(s_.pacing.times().pollSeconds, [this] { sendQueuedMessage(); });
    ++s_.pacing.outgoingMailCount;
    recipient_ = to;
    subjectString_ = subject;
    messageString_ = message;
    images_ = std::move(images);
    state_ = State::queued;
}

void SSMTP::sendQueuedMessage() {
    if (s_.pacing.mailSendInProgress || !s_.pacing.mailBeatReady)
        return;
    // The slot and the beat are taken before any step that finishes later, so that another
    // sender's poll finds them gone. refuse and conversationEnded give the slot back.
    s_.pacing.mailSendInProgress = true;
    s_.pacing.consumeBeat();
    s_.scheduler.cancel(mailTimer_);
    mailTimer_ = 0;
    state_ = State::conversation;
    s_.log.line("Sending message: " + subjectString_);
    doSendMessageTo();
}

void SSMTP::doSendMessageTo() {
    Settings settings;
    settings.useSSL = s_.prefs.boolValue("useSSL");
    settings.mechanism = mechanismFor(s_.prefs.integerValue("authenticationAD"));
    settings.username = s_.prefs.stringValue("usernameAD");
    settings.host = s_.prefs.stringValue("smtpServerNameAD");
    settings.port = portText(s_.prefs);
    settings.from = s_.prefs.stringValue("emailAddressAD");
    if (settings.mechanism == Mechanism::none)
        return startConversation(settings, {});
    // The password is read afresh for every message, never kept between them.
    s_.credentials.readPassword([this, alive = std::weak_ptr<bool>(alive_), settings](std::string password) {
        if (auto token = alive.lock(); token && *token)
            startConversation(settings, std::move(password));
    });
}

// The checks run in order and the first failure ends the message, before the transport has been
// given anything.
void SSMTP::startConversation(const Settings& settings, std::string password) {
    const auto port = portNumber(settings.port);
    if (settings.host.empty())
        return refuse(std::string(kNotSentPrefix) + "no mail server is set in the Mail Server preferences");
    if (!isUsableHost(settings.host))
        return refuse(kNotSentPrefix + quoted(settings.host) + " is not a mail server name");
    if (!port)
        return refuse(kNotSentPrefix + quoted(settings.port) + " is not a port number");
    if (!isUsableAddress(settings.from))
        return refuse(kNotSentPrefix + quoted(settings.from) + " is not an email address to send from");
    if (!isUsableAddress(recipient_))
        return refuse(kNotSentPrefix + quoted(recipient_) + " is not an email address to send to");

    SmtpRequest request;
    request.host = settings.host;
    request.port = *port;
    // Port 465 speaks TLS from the first byte, so such a connection counts as encrypted even with
    // useSSL off.
    request.implicitTls = request.port == 465;
    request.useSSL = settings.useSSL;
    request.mechanism = settings.mechanism;
    const bool encrypted = request.implicitTls || request.useSSL;
    // An unencrypted connection to another machine must not show the password: PLAIN is refused
    // and an open choice is narrowed to CRAM-MD5. With port 587, useSSL off and a loopback host,
    // both stay as set.
    if (!encrypted && !isLoopbackHost(request.host)) {
        if (request.mechanism == Mechanism::plain)
            return refuse(kPlainInClearText);
        if (request.mechanism == Mechanism::unnamed)
            request.mechanism = Mechanism::cramMd5; // the one offer that keeps the password off the wire
    }
    if (request.mechanism != Mechanism::none) {
        request.username = settings.username;
        request.password = std::move(password);
    }
    request.from = settings.from;
    request.to = recipient_;
    MessageParts parts;
    parts.from = settings.from;
    parts.to = recipient_;
    parts.subject = subjectString_;
    parts.body = messageString_;
    parts.isHTML = isHTML_;
    parts.images = std::move(images_);
    parts.unixTime =
        static_cast<std::int64_t>(std::floor(s_.clock.now().secondsSince2001 + kUnixEpochSince2001));
    parts.boundaryToken = newBoundaryToken();
    request.content = std::move(parts);
    request.timeoutSeconds = s_.timeoutSeconds;
    request.caFile = s_.caFile;
    request.keepTranscript = s_.keepTranscript;

    // Has to be copied before the request is moved into the transport. The copy loses the
    // password, and also the body and images, which can be large.
    lastRequest_ = request;
    lastRequest_->password.clear();
    lastRequest_->content.body.clear();
    lastRequest_->content.images.clear();
    s_.log.line(std::string("Connecting to ") + request.host + ":" + std::to_string(request.port) +
                (request.implicitTls ? " (TLS)"
                 : request.useSSL    ? " (STARTTLS)"
                                     : " (no TLS)") +
                ", authentication " + mechanismName(request.mechanism));
    s_.transport.start(std::move(request), [this, alive = std::weak_ptr<bool>(alive_)](SmtpOutcome outcome) {
        if (auto token = alive.lock(); token && *token)
            conversationEnded(outcome);
    });
}

void SSMTP::conversationEnded(const SmtpOutcome& outcome) {
    outcome_ = outcome;
    switch (outcome.kind) {
    case SmtpOutcome::Kind::sent:
        s_.log.line("Message sent: " + subjectString_);
        break;
    case SmtpOutcome::Kind::authenticationFailed:
        s_.alerts.openErrorPanel(kAuthenticationFailedText);
        break;
    case SmtpOutcome::Kind::timedOut:
        s_.alerts.openErrorPanel(kTimedOutText);
        s_.log.line(kTimedOutLog);
        break;
    case SmtpOutcome::Kind::notSent:
        // The reply comes from the server, so it is shown only as valid UTF-8. With no such reply
        // the beep is the only sign to the user, while outcome() keeps the details.
        s_.dialogs.beep();
        if (!outcome.reply.empty() && plist::isValidUtf8(outcome.reply)) {
            const std::string text = kNotSentPrefix + outcome.reply;
            s_.alerts.openErrorPanel(text);
            s_.log.line(text);
        }
        break;
    }
    s_.pacing.mailSendInProgress = false; // the connection has ended
    cleanup();
}

// Settings that cannot make a conversation: reported like a message the server refused.
void SSMTP::refuse(const std::string& panelText) {
    // Runs while this sender holds the slot but before the transport has started, so no outcome is
    // stored and outcome() stays null.
    s_.dialogs.beep();
    s_.alerts.openErrorPanel(panelText);
    s_.log.line(panelText);
    s_.pacing.mailSendInProgress = false;
    cleanup();
}

void SSMTP::cleanup() {
    // Makes a second call do nothing, or the outgoing count would go down twice for one message.
    if (state_ == State::finished)
        return;
    state_ = State::finished;
    s_.pacing.mailSendInProgress = false;
    --s_.pacing.outgoingMailCount;
    // Called after the count has dropped, so that the listener reads the new value. The fields are
    // cleared afterwards, so the listener must not destroy this sender.
    if (s_.pacing.countChanged)
        s_.pacing.countChanged();
    recipient_.clear();
    subjectString_.clear();
    messageString_.clear();
    images_.clear();
}

} // namespace mail
