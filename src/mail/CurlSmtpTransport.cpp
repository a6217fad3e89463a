#include "mail/CurlSmtpTransport.h"

#include "platform/services/Log.h"
#include "plist/Utf.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <curl/curl.h>
#include <memory>
#include <sys/socket.h>

namespace mail {

namespace {

// Replies past these sizes are kept no further; one past the hard limits ends the conversation (a
// server that streams an endless reply would otherwise hold it until the time-out, and fill memory).
constexpr std::size_t kKeptReplyLines = 40;
constexpr std::size_t kKeptReplyBytes = 8 * 1024;
constexpr std::size_t kEndlessReplyLines = 4000;
constexpr std::size_t kEndlessReplyBytes = 200 * 1024;
// After QUIT the message is already delivered or refused: its answer is not worth a long wait.
constexpr auto kQuitWait = std::chrono::seconds(2);

// What one transfer sees of the conversation, filled by libcurl's callbacks on the worker.
struct Conversation {
    Conversation(const SmtpRequest& r, const std::atomic<bool>& a) : request(r), abort(a) {}

    const SmtpRequest& request;
    const std::atomic<bool>& abort;
    std::string currentReply; // lines of a reply still coming, as far as kept
    std::size_t currentLines = 0;
    std::size_t currentBytes = 0;
    std::size_t incomingLines = 0; // of the reply coming in, as the debug callback sees it
    std::size_t incomingBytes = 0;
    std::string lastReply;    // the last complete reply before QUIT
    bool replyToStep = false; // lastReply answers the command of step
    std::string step = "the connection";
    bool quitSent = false;
    bool quitAfterSilence = false; // the server had not answered the step before: a time-out
    std::chrono::steady_clock::time_point quitAt;
    bool mailFromSent = false;
    bool authenticated = false; // a 235 came
    bool noLoginHappened = false;
    bool endlessReply = false;
    bool challengePending = false; // the next line out answers a 334
    std::size_t sent = 0;
    std::vector<std::string> transcript;
};

std::string withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return std::string(line);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return (a >= 'a' && a <= 'z' ? a - 32 : a) == (b >= 'a' && b <= 'z' ? b - 32 : b);
    });
}

// Server replies, line by line. A login was asked for and the server went on to accept MAIL FROM without
// one: libcurl skips authentication when none is offered, so the transfer ends here, before any message.
std::size_t onReplyLine(char* data, std::size_t size, std::size_t count, void* user) {
    auto& c = *static_cast<Conversation*>(user);
    const std::size_t length = size * count;
    if (c.quitSent)
        return length;
    const std::string line = withoutLineEnd(std::string_view(data, length));
    ++c.currentLines;
    c.currentBytes += length;
    if (c.currentLines > kEndlessReplyLines || c.currentBytes > kEndlessReplyBytes) {
        c.endlessReply = true;
        return 0; // ends the transfer
    }
    if (c.currentLines <= kKeptReplyLines && c.currentReply.size() < kKeptReplyBytes) {
        if (!c.currentReply.empty())
            c.currentReply += '\n';
        c.currentReply += line.substr(0, kKeptReplyBytes - c.currentReply.size());
    }
    const bool last = line.size() < 4 || line[3] != '-';
    if (!last)
        return length;
    c.lastReply = std::move(c.currentReply);
    c.currentReply.clear();
    c.currentLines = 0;
    c.currentBytes = 0;
    c.replyToStep = true;
    if (startsWith(c.lastReply, "235"))
        c.authenticated = true;
    if (c.mailFromSent && c.request.mechanism != Mechanism::none && !c.authenticated) {
        c.noLoginHappened = true;
        return 0; // ends the transfer
    }
    return length;
}

// The step a command starts, for the words of a failure.
const char* stepOf(std::string_view command) {
    for (const char* known : {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL FROM", "RCPT TO", "DATA"})
        if (startsWith(command, known))
            return known;
    return nullptr;
}

// Commands going out: noticed, and written to the transcript with every secret redacted.
int onDebug(CURL* handle, curl_infotype type, char* data, std::size_t size, void* user) {
    auto& c = *static_cast<Conversation*>(user);
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
        return 0;
    const std::string line = withoutLineEnd(std::string_view(data, size));
    if (type == CURLINFO_HEADER_IN) {
        // Counted here: libcurl hands every line to this callback, whatever it buffers before the other.
        c.incomingBytes += size;
        if (++c.incomingLines > kEndlessReplyLines || c.incomingBytes > kEndlessReplyBytes)
            c.endlessReply = true; // the progress callback ends the transfer
        if (line.size() < 4 || line[3] != '-')
            c.incomingLines = c.incomingBytes = 0;
        if (startsWith(line, "334"))
            c.challengePending = true;
        if (c.request.keepTranscript)
            c.transcript.push_back("S: " + line.substr(0, 1000));
        return 0;
    }
    std::string shown = line;
    if (c.challengePending) {
        shown = "[answer redacted]";
        c.challengePending = false;
    } else if (startsWith(line, "AUTH ")) {
        const auto space = line.find(' ', 5);
        shown = space == std::string::npos ? line : line.substr(0, space) + " [redacted]";
    }
    if (const char* step = c.quitSent ? nullptr : stepOf(line)) {
        c.step = step;
        c.replyToStep = false;
    }
    if (startsWith(line, "MAIL FROM"))
        c.mailFromSent = true;
    if (startsWith(line, "QUIT") && !c.quitSent) {
        c.quitSent = true;
        c.quitAfterSilence = !c.replyToStep;
        // A server that stopped answering gets no time for QUIT: the connection is closed under libcurl,
        // whose wait for the answer then ends at once.
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (c.quitAfterSilence && curl_easy_getinfo(handle, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
            socket != CURL_SOCKET_BAD)
            ::shutdown(socket, SHUT_RDWR);
        c.quitAt = std::chrono::steady_clock::now();
    }
    if (c.request.keepTranscript)
        c.transcript.push_back("C: " + shown);
    return 0;
}

std::size_t onRead(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& c = *static_cast<Conversation*>(user);
    if (c.request.mechanism != Mechanism::none && !c.authenticated) {
        c.noLoginHappened = true;
        return CURL_READFUNC_ABORT;
    }
    if (c.sent == 0) {
        c.step = "the message";
        c.replyToStep = false;
    }
    const std::size_t n = std::min(size * count, c.request.message.size() - c.sent);
    std::copy_n(c.request.message.data() + c.sent, n, buffer);
    c.sent += n;
    return n;
}

// Also called while libcurl waits for the answer to QUIT (at the end of the transfer, or when the handle
// is cleaned up): that wait is cut short, and after a server that stopped answering it is not waited
// for at all.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& c = *static_cast<Conversation*>(user);
    if (c.abort.load() || c.endlessReply)
        return 1;
    if (!c.quitSent)
        return 0;
    return c.quitAfterSilence || std::chrono::steady_clock::now() - c.quitAt > kQuitWait ? 1 : 0;
}

std::string urlFor(const SmtpRequest& r) {
    std::string host = r.host;
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    return std::string(r.implicitTls ? "smtps://" : "smtp://") + host + ":" + std::to_string(r.port);
}

const char* loginOptions(Mechanism mechanism) {
    switch (mechanism) {
    case Mechanism::plain:
        return "AUTH=PLAIN";
    case Mechanism::cramMd5:
        return "AUTH=CRAM-MD5";
    case Mechanism::unnamed:
        return "AUTH=*";
    case Mechanism::none:
        break;
    }
    return nullptr;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void globalInit() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

bool isRefusal(std::string_view reply) {
    return reply.size() >= 3 && (reply[0] == '4' || reply[0] == '5') &&
           std::isdigit((unsigned char)reply[1]) && std::isdigit((unsigned char)reply[2]);
}

// What failed, in the terms of the panel: libcurl's own error first, the server's reply where it is the
// server's answer to the step that failed.
void classify(SmtpOutcome& o, CURLcode result, const char* error, const Conversation& c) {
    using Kind = SmtpOutcome::Kind;
    using Reason = SmtpOutcome::Reason;
    o.step = c.step;
    const std::string answer = c.replyToStep ? c.lastReply : std::string();
    if (c.noLoginHappened) {
        o.kind = Kind::authenticationFailed;
        o.reason = Reason::noLogin;
        o.libraryError = "the server accepted the message without a login";
        return;
    }
    if (result == CURLE_OK) {
        o.kind = Kind::sent;
        return;
    }
    o.libraryError = error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(result));

    o.kind = Kind::notSent;
    // libcurl gathers a reply whole and has a limit of its own on its size.
    const bool tooLarge = result == CURLE_RECV_ERROR && o.libraryError.starts_with("Too large response");
    if (c.endlessReply || tooLarge) {
        o.reason = Reason::badReply;
        o.libraryError = "the server's reply went on without end";
        return;
    }
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        o.kind = Kind::timedOut;
        o.reason = Reason::timedOut;
        return;
    case CURLE_LOGIN_DENIED:
        o.kind = Kind::authenticationFailed;
        // Refused at AUTH, or none of the mechanisms asked for is offered (nothing was tried).
        o.reason = c.step == "AUTH" ? Reason::loginRefused : Reason::noLogin;
        o.reply = c.step == "AUTH" ? answer : std::string();
        return;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        o.reason = Reason::certificate;
        return;
    case CURLE_USE_SSL_FAILED:
        o.reason = Reason::noEncryption;
        return;
    case CURLE_SSL_CONNECT_ERROR:
        o.reason = Reason::tlsFailed;
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
        o.reason = Reason::cannotResolve;
        return;
    case CURLE_COULDNT_CONNECT:
        o.reason = Reason::cannotConnect;
        return;
    default:
        break;
    }
    if (isRefusal(answer)) {
        o.reply = answer;
        if (c.step == "MAIL FROM")
            o.reason = Reason::senderRefused;
        else if (c.step == "RCPT TO")
            o.reason = Reason::recipientRefused;
        else if (c.step == "DATA" || c.step == "the message")
            o.reason = Reason::messageRefused;
        else if (c.step == "AUTH") {
            o.kind = Kind::authenticationFailed;
            o.reason = Reason::loginRefused;
        } else
            o.reason = Reason::other;
        return;
    }
    o.reason = result == CURLE_WEIRD_SERVER_REPLY ? Reason::badReply : Reason::other;
}

} // namespace

// A private runner's failure lines have nowhere to go; its owner still hears of them as a failure.
struct CurlSmtpTransport::OwnRunner {
    struct Quiet : services::Log {
        void line(std::string_view) override {}
    } log;
    tasks::TaskRunner runner;
    explicit OwnRunner(services::Scheduler& scheduler) : runner(scheduler, log) {}
};

CurlSmtpTransport::CurlSmtpTransport(tasks::TaskRunner& runner) : sequence_(runner.sequence("mail")) {
    globalInit();
}

CurlSmtpTransport::CurlSmtpTransport(services::Scheduler& scheduler)
    : own_(std::make_unique<OwnRunner>(scheduler)), sequence_(own_->runner.sequence("mail")) {
    globalInit();
}

CurlSmtpTransport::~CurlSmtpTransport() {
    owner_.revoke();
}

void CurlSmtpTransport::start(SmtpRequest request, std::function<void(SmtpOutcome)> done) {
    sequence_.post(
        owner_,
        [request = std::move(request)](const tasks::StopToken& stop) mutable {
            // The password leaves memory with the request, whichever way the conversation ends.
            struct Wipe {
                std::string& secret;
                ~Wipe() { std::fill(secret.begin(), secret.end(), '\0'); }
            } wipe{request.password};
            if (request.message.empty())
                request.message = buildMessage(request.content);
            return converse(request, stop.flag());
        },
        [done = std::move(done)](tasks::Outcome<SmtpOutcome> outcome) {
            if (outcome.ok())
                return done(std::move(*outcome.value));
            SmtpOutcome failed;
            failed.kind = SmtpOutcome::Kind::notSent;
            failed.reason = SmtpOutcome::Reason::other;
            failed.libraryError = outcome.failure;
            done(std::move(failed));
        });
}

SmtpOutcome CurlSmtpTransport::converse(const SmtpRequest& request, const std::atomic<bool>& abort) {
    globalInit();
    SmtpOutcome outcome;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        outcome.reason = SmtpOutcome::Reason::other;
        outcome.libraryError = "the mail library could not start";
        return outcome;
    }
    Conversation c(request, abort);
    char error[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    const std::string url = urlFor(request);
    const std::string from = "<" + request.from + ">";
    std::unique_ptr<curl_slist, ListDeleter> recipients(
        curl_slist_append(nullptr, ("<" + request.to + ">").c_str()));
    const long seconds = std::max(1L, static_cast<long>(std::ceil(request.timeoutSeconds)));
    // libcurl looks at a silent server once a second: a second less keeps the whole wait within the
    // time-out.
    const long silence = seconds >= 2 ? seconds - 1 : seconds;

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    // Never CURLUSESSL_TRY: a server that refuses STARTTLS would then get the password in the clear.
    if (!request.implicitTls)
        curl_easy_setopt(h, CURLOPT_USE_SSL, request.useSSL ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!request.caFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str());
    if (const char* options = loginOptions(request.mechanism)) {
        curl_easy_setopt(h, CURLOPT_USERNAME, request.username.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.password.c_str());
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, options);
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &c);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onReplyLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &c);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L); // feeds the debug callback only
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &c);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &c);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::ceil(request.timeoutSeconds * 1000)));
    // A greeting, a DATA or a QUIT that never comes is a time-out too, and so is a server that stops reading.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, silence);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, silence);
    // Closed when the transfer ends: after a failure without QUIT (libcurl drops a connection it gave up on),
    // and never left for curl_easy_cleanup to send QUIT on and wait.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);

    const CURLcode result = curl_easy_perform(h);
    outcome.transcript = std::move(c.transcript);
    classify(outcome, result, error, c);
    return outcome;
}

} // namespace mail
