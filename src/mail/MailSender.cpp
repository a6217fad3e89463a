#include "mail/MailSender.h"

#include "alerts/AlertWindows.h"
#include "mail/MailAddresses.h"
#include "mail/MailFailure.h"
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
    return "\"" + logSafe(text) + "\"";
}

void erase(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

} // namespace

struct MailSender::Settings {
    bool useSSL = true;
    std::optional<bool> tlsOnConnect; // as chosen; unset: by the port
    Mechanism mechanism = Mechanism::none;
    std::string username;
    std::string host;
    std::string port;
    std::string from;
    std::string caFile;
};

MailSender::MailSender(SenderServices services) : s_(std::move(services)) {}

MailSender::~MailSender() {
    owner_.revoke();
    if (mailTimer_ != 0)
        s_.scheduler.cancel(mailTimer_);
    if (noticeTimer_ != 0)
        s_.scheduler.cancel(noticeTimer_);
    if (password_)
        erase(*password_);
}

void MailSender::sendMessageTo(const std::string& to, const std::string& subject, const std::string& message,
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
    // The password is asked for now, not when the turn comes: a keyring prompt that waits for the user
    // must not hold the one conversation every other message waits for.
    needsPassword_ = mechanismFor(s_.prefs.integerValue("authenticationAD")) != Mechanism::none;
    if (!needsPassword_)
        return;
    passwordPending_ = true;
    s_.credentials.readPassword(
        owner_.guard([this](std::string password) { passwordArrived(std::move(password)); }));
    if (!passwordPending_)
        return; // answered at once
    noticeTimer_ = s_.scheduler.scheduleOnce(s_.passwordWaitNoticeSeconds, [this] {
        noticeTimer_ = 0;
        if (!passwordPending_ || s_.pacing.keyringNoticeShown)
            return;
        s_.pacing.keyringNoticeShown = true;
        s_.log.line("Mail waits for the keyring to give the mail server password");
        s_.alerts.openErrorPanel(i18n::translated(kWaitingForKeyringText));
    });
}

void MailSender::sendNow(Finished finished) {
    immediate_ = true;
    finished_ = std::move(finished);
    sendQueuedMessage();
}

// Until the move at start has put an older version's password into the credential store, the store has
// none and the settings still hold it: a message due meanwhile signs in with that one.
std::string MailSender::orUnmovedPassword(std::string fromStore) const {
    if (fromStore.empty())
        return s_.prefs.stringValue("passwordAD");
    return fromStore;
}

void MailSender::passwordArrived(std::string password) {
    password = orUnmovedPassword(std::move(password));
    passwordPending_ = false;
    s_.pacing.keyringNoticeShown = false;
    if (noticeTimer_ != 0)
        s_.scheduler.cancel(noticeTimer_);
    noticeTimer_ = 0;
    password_ = std::move(password);
    if (state_ == State::queued && immediate_)
        sendQueuedMessage();
}

void MailSender::sendQueuedMessage() {
    if (state_ != State::queued || passwordPending_ || s_.pacing.mailSendInProgress)
        return;
    if (!immediate_ && !s_.pacing.mailBeatReady)
        return;
    s_.pacing.mailSendInProgress = true;
    if (!immediate_) // a test message leaves the beat to the reminders' mail
        s_.pacing.consumeBeat();
    s_.scheduler.cancel(mailTimer_);
    mailTimer_ = 0;
    state_ = State::conversation;
    s_.log.line("Sending message: " + logSafe(subjectString_));
    doSendMessageTo();
}

void MailSender::doSendMessageTo() {
    Settings settings;
    settings.useSSL = s_.prefs.boolValue("useSSL");
    if (s_.prefs.value(kConnectionKey))
        settings.tlsOnConnect = s_.prefs.integerValue(kConnectionKey) == kTlsOnConnect;
    settings.mechanism = mechanismFor(s_.prefs.integerValue("authenticationAD"));
    settings.username = trimmedText(s_.prefs.stringValue("usernameAD"));
    settings.host = trimmedText(s_.prefs.stringValue("smtpServerNameAD"));
    settings.port = portText(s_.prefs);
    settings.from = trimmedText(s_.prefs.stringValue("emailAddressAD"));
    settings.caFile = trimmedText(s_.prefs.stringValue(kCaFileKey));
    if (settings.mechanism == Mechanism::none)
        return startConversation(settings, {});
    if (password_) {
        std::string password = std::move(*password_);
        password_.reset();
        return startConversation(settings, std::move(password));
    }
    // A login chosen after the message was queued: read now.
    s_.credentials.readPassword(owner_.guard([this, settings](std::string password) {
        startConversation(settings, orUnmovedPassword(std::move(password)));
    }));
}

void MailSender::startConversation(const Settings& settings, std::string password) {
    const auto port = portNumber(settings.port);
    if (settings.host.empty())
        return refuse(
            i18n::noop("Error Sending Mail Message: Message not sent: no mail server is set in the Mail "
                       "Server preferences"),
            {});
    if (!isUsableHost(settings.host))
        return refuse(
            // TRANSLATORS: %1 is what was entered as the mail server's name, in quotes
            i18n::noop("Error Sending Mail Message: Message not sent: %1 is not a mail server name"),
            {quoted(settings.host)});
    if (!port)
        // TRANSLATORS: %1 is what was entered as the mail server's port, in quotes
        return refuse(i18n::noop("Error Sending Mail Message: Message not sent: %1 is not a port number"),
                      {quoted(settings.port)});
    const auto from = parseMailbox(settings.from);
    if (!from)
        return refuse(
            // TRANSLATORS: %1 is what was entered as the sender's address, in quotes
            i18n::noop("Error Sending Mail Message: Message not sent: %1 is not an email address to send "
                       "from"),
            {quoted(settings.from)});
    const auto to = parseMailbox(recipient_);
    if (!to)
        return refuse(
            // TRANSLATORS: %1 is what was entered as the recipient's address, in quotes
            i18n::noop("Error Sending Mail Message: Message not sent: %1 is not an email address to send to"),
            {quoted(recipient_)});

    SmtpRequest request;
    request.host = settings.host;
    request.port = *port;
    request.implicitTls = settings.tlsOnConnect.value_or(request.port == 465);
    request.useSSL = settings.useSSL;
    request.mechanism = settings.mechanism;
    const bool encrypted = request.implicitTls || request.useSSL;
    if (!encrypted && !isLoopbackHost(request.host)) {
        if (request.mechanism == Mechanism::plain)
            return refuse(kPlainInClearText, {});
        if (request.mechanism == Mechanism::unnamed)
            request.mechanism = Mechanism::cramMd5; // the one offer that keeps the password off the wire
    }
    if (request.mechanism != Mechanism::none) {
        request.username = settings.username;
        request.password = std::move(password);
    }
    request.from = from->address;
    request.to = to->address;
    MessageParts parts;
    parts.from = mailboxHeader(*from);
    parts.to = mailboxHeader(*to);
    parts.subject = subjectString_;
    parts.body = messageString_;
    parts.isHTML = isHTML_;
    parts.images = std::move(images_);
    parts.unixTime =
        static_cast<std::int64_t>(std::floor(s_.clock.now().secondsSince2001 + kUnixEpochSince2001));
    parts.boundaryToken = newBoundaryToken();
    request.content = std::move(parts);
    request.timeoutSeconds = s_.timeoutSeconds;
    request.caFile = settings.caFile;
    request.keepTranscript = s_.keepTranscript;

    lastRequest_ = request;
    lastRequest_->password.clear();
    lastRequest_->content.body.clear();
    lastRequest_->content.images.clear();
    context_ = FailureContext{request.host, request.port, request.implicitTls,
                              request.from, request.to,   request.timeoutSeconds};
    s_.log.line(std::string("Connecting to ") + request.host + ":" + std::to_string(request.port) +
                (request.implicitTls ? " (TLS)"
                 : request.useSSL    ? " (STARTTLS)"
                                     : " (no TLS)") +
                ", authentication " + mechanismName(request.mechanism));
    s_.transport.start(std::move(request),
                       owner_.guard([this](SmtpOutcome outcome) { conversationEnded(outcome); }));
}

void MailSender::conversationEnded(const SmtpOutcome& outcome) {
    outcome_ = outcome;
    if (outcome.kind == SmtpOutcome::Kind::sent) {
        s_.log.line("Message sent: " + logSafe(subjectString_));
        return report({}, {}, outcome, {});
    }
    if (outcome.kind == SmtpOutcome::Kind::notSent)
        s_.dialogs.beep();
    FailureReport failure = describeFailure(outcome, context_);
    if (failure.panel.empty()) { // a failure without a reason: still never silent
        failure.log = std::string(kNotSentPrefix) + logSafe(outcome.libraryError);
        failure.panel = failure.brief = i18n::fill(
            // TRANSLATORS: %1 is the mail library's own description of the failure (English)
            i18n::tr("Error Sending Mail Message: Message not sent: %1"), {logSafe(outcome.libraryError)});
    }
    report(failure.panel, failure.log, outcome, failure.brief);
}

// Settings that cannot make a conversation: reported like a message the server refused.
// text is a literal marked with i18n::noop(): the log keeps it in English.
void MailSender::refuse(const char* text, std::initializer_list<std::string_view> values) {
    s_.dialogs.beep();
    SmtpOutcome outcome;
    outcome.reason = SmtpOutcome::Reason::other;
    outcome_ = outcome;
    const std::string panelText = i18n::fill(i18n::translated(text), values);
    report(panelText, logSafe(i18n::fill(text, values)), outcome, panelText);
}

// The end of every message: the panel (or whoever waits on it), the log, the bookkeeping.
void MailSender::report(const std::string& panel, const std::string& logLine, const SmtpOutcome& outcome,
                        const std::string& brief) {
    if (!logLine.empty())
        s_.log.line(logLine);
    Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (!finished && !panel.empty())
        s_.alerts.openErrorPanel(panel);
    s_.pacing.mailSendInProgress = false; // the connection has ended
    cleanup();
    // Last: it may run a modal sheet, during which this sender may be let go.
    if (finished)
        finished(outcome, brief);
}

void MailSender::cleanup() {
    if (state_ == State::finished)
        return;
    state_ = State::finished;
    s_.pacing.mailSendInProgress = false;
    --s_.pacing.outgoingMailCount;
    if (s_.pacing.countChanged)
        s_.pacing.countChanged();
    recipient_.clear();
    subjectString_.clear();
    messageString_.clear();
    images_.clear();
    if (mailTimer_ != 0)
        s_.scheduler.cancel(mailTimer_);
    mailTimer_ = 0;
    if (noticeTimer_ != 0)
        s_.scheduler.cancel(noticeTimer_);
    noticeTimer_ = 0;
    if (password_)
        erase(*password_);
    password_.reset();
}

} // namespace mail
