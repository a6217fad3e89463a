// The sender against a real SMTP server on 127.0.0.1 (aiosmtpd), with short pacing and time-outs.
#include "FakeCredentialStore.h"
#include "FakeNetwork.h"
#include "FakeUserIdentity.h"
#include "LoopScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingAlerts.h"
#include "RecordingLog.h"
#include "RecordingScriptRunner.h"
#include "ScriptedDialogs.h"
#include "SmtpTestServer.h"
#include "TemporaryFolder.h"
#include "mail/CurlSmtpTransport.h"
#include "mail/MailNotifier.h"
#include "richtext/AttributedStringArchive.h"
#include "store/RegisteredDefaults.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;
using Kind = mail::SmtpOutcome::Kind;

// Both the stored credential and, unless a test chooses another, the password the server accepts.
// expectNoPasswordAnywhere() searches for this exact text.
constexpr const char* kPassword = "correct horse battery staple";

// Builds the options for one server. The change runs after the TLS mode is set, so it can override
// that too; an empty function is skipped.
SmtpServerOptions serverWith(const char* tls, const std::function<void(SmtpServerOptions&)>& change = {}) {
    SmtpServerOptions options;
    options.tls = tls;
    if (change)
        change(options);
    return options;
}

class RealServer : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share one certificate instead of each making its
    // own.
    static void SetUpTestSuite() {
        certificateFolder_ = new TemporaryFolder;
        certificate_ = new TestCertificate(TestCertificate::make(certificateFolder_->path()));
    }
    static void TearDownTestSuite() {
        // The certificate goes before the folder its files were made in.
        delete certificate_;
        delete certificateFolder_;
    }

    // Sets what the tests have in common. Port, useSSL and authentication are missing here because
    // they depend on the server, so serve() writes them.
    RealServer() {
        prefs.registerDefaults(store::registeredDefaults());
        prefs.set("email", plist::Value("ada@example.org"));
        prefs.set("emailAddressAD", plist::Value("dorvane@example.org"));
        prefs.set("smtpServerNameAD", plist::Value("127.0.0.1"));
        prefs.set("usernameAD", plist::Value("ada"));
        credentials.stored = kPassword;
    }

    // Starts a server and points the preferences at the port it got, so it has to run before a
    // message is sent. In these tests authentication 2 leads to a PLAIN login and 3 to CRAM-MD5.
    // An empty password in the options means kPassword, so a test for a wrong password has to name
    // a different one.
    SmtpTestServer& serve(SmtpServerOptions options, bool useSSL, std::int64_t authentication) {
        if (options.password.empty())
            options.password = kPassword;
        server = std::make_unique<SmtpTestServer>(folder.path(), options, certificate_);
        prefs.set("serverPortAD", plist::Value(std::int64_t{server->port()}));
        prefs.set("useSSL", plist::Value(useSSL));
        prefs.set("authenticationAD", plist::Value(authentication));
        return *server;
    }

    // Built on first use, so a test can still change trustTestCertificate or the preferences
    // beforehand. Later calls return the same notifier and don't write smtpCAFileAD again; only
    // after notifier_.reset() is a new one set up.
    mail::MailNotifier& notifier() {
        if (!notifier_) {
            mail::MailConfig config;
            config.defaultSmsGatewayDomain = "sms.example.net";
            config.pacing = {0.05, 0.01};
            // Keeps the cases with a stalled or silent server short, as each has to run into this
            // limit.
            config.timeoutSeconds = 1;
            // The test certificate is self-signed, so it serves as its own authority. An empty
            // path leaves it untrusted.
            prefs.set("smtpCAFileAD", plist::Value(trustTestCertificate ? certificate_->certificate.string()
                                                                        : std::string()));
            // transcript() and the password search read the recorded conversation.
            config.keepTranscript = true;
            notifier_ = std::make_unique<mail::MailNotifier>(
                mail::MailServices{loop, loop, prefs, log, dialogs, alerts, credentials, network, scripts,
                                   identity, transport},
                config);
        }
        return *notifier_;
    }

    void send(const std::string& subject, const std::string& body = "Fri 12/18/2026 08:00 PM\n \nTea") {
        notifier().sendEmailWithSubject(subject, body);
    }

    // Runs the loop until every queued message has finished.
    void finishAll() {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(loop.runUntil(
            [&] {
                // Answered on each check, since a message may ask for its password at any turn of
                // the loop, and nothing else here would reply.
                credentials.answer();
                return notifier().outgoingMailCount() == 0;
            },
            20))
            << "mail still outgoing";
    }

    // Valid only once message i has finished, so call finishAll() first: the outcome is
    // dereferenced without a check, while at() throws for an index out of range.
    const mail::SmtpOutcome& outcome(std::size_t i) { return *notifier().emailMessages().at(i)->outcome(); }

    std::string transcript(std::size_t i) {
        std::string all;
        for (const auto& line : outcome(i).transcript)
            all += line + "\n";
        return all;
    }

    // Searches the three places where a password could surface for the user or in a record: the
    // log, the panels and the transcripts. Messages that have no outcome yet are passed over.
    void expectNoPasswordAnywhere() {
        for (const auto& line : log.lines)
            EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        EXPECT_FALSE(alerts.anyPanelContains(kPassword));
        for (const auto& sender : notifier().emailMessages()) {
            if (!sender->outcome())
                continue;
            for (const auto& line : sender->outcome()->transcript)
                EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        }
    }

    static TemporaryFolder* certificateFolder_;
    static TestCertificate* certificate_;

    // Members are destroyed in reverse order, so notifier_ stays last: it goes before the
    // transport, loop, preferences and fakes it was built with. For the same reason the server
    // stops before its folder is removed, and the transport goes before the loop.
    TemporaryFolder folder;
    std::unique_ptr<SmtpTestServer> server;
    LoopScheduler loop;
    MemoryPreferencesStore prefs;
    RecordingLog log;
    ScriptedDialogs dialogs;
    RecordingAlerts alerts;
    FakeCredentialStore credentials;
    FakeNetwork network;
    RecordingScriptRunner scripts;
    FakeUserIdentity identity;
    mail::CurlSmtpTransport transport{loop};
    // Read when notifier() builds the notifier; changing it afterwards has no effect on that one.
    bool trustTestCertificate = true;
    std::unique_ptr<mail::MailNotifier> notifier_;
};

TemporaryFolder* RealServer::certificateFolder_ = nullptr;
TestCertificate* RealServer::certificate_ = nullptr;

TEST_F(RealServer, StartTlsAndPlainDeliverTheMessageWithItsHeadersAndBody) {
    serve(serverWith("starttls"), true, 2);
    // The umlaut and the emoji are UTF-8 bytes that a plain mail header can't carry, so an equal
    // subject at the end shows that encoding and decoding agree.
    const std::string subject = "Reminder! K\xC3\xA4se und Kuchen \xF0\x9F\x8D\xB0 um vier...";
    // The body line exceeds the 76 characters quoted-printable allows, which forces a soft break,
    // and its "=" is the escape character itself, which has to travel as "=3D". Both have to
    // vanish again in the text the server decodes.
    send(subject,
         "Fri 12/18/2026 08:00 PM\n \nK\xC3\xA4se und Kuchen, and a line long enough to be folded by "
         "quoted-printable into two lines on the wire =)");
    finishAll();
    // The streamed part is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(alerts.panels.empty()) << alerts.panels.front();
    const auto messages = server->messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto& m = messages[0];
    EXPECT_EQ(m.at("tls"), "true");
    EXPECT_EQ(m.at("mechanism"), "PLAIN");
    EXPECT_EQ(m.at("login"), "ada");
    EXPECT_EQ(m.at("mail_from"), "dorvane@example.org");
    EXPECT_EQ(m.at("rcpt_tos.0"), "ada@example.org");
    EXPECT_EQ(m.at("headers.Subject"), subject);
    EXPECT_EQ(m.at("headers.From"), "dorvane@example.org");
    EXPECT_EQ(m.at("headers.To"), "ada@example.org");
    // Their values differ from run to run, so only their presence is checked.
    EXPECT_TRUE(m.count("headers.Date") && m.count("headers.Message-ID"));
    EXPECT_EQ(m.at("content_type"), "multipart/mixed");
    EXPECT_EQ(m.at("texts.count"), "1");
    EXPECT_EQ(m.at("texts.0.type"), "text/plain");
    EXPECT_EQ(m.at("texts.0.charset"), "utf-8");
    EXPECT_EQ(m.at("texts.0.encoding"), "quoted-printable");
    EXPECT_EQ(m.at("texts.0.text"),
              "Fri 12/18/2026 08:00 PM\n \nK\xC3\xA4se und Kuchen, and a line long enough to be "
              "folded by quoted-printable into two lines on the wire =)");
    EXPECT_EQ(m.at("raw_has_crlf_only"), "true");
    EXPECT_TRUE(log.contains("Message sent: " + subject));
    EXPECT_NE(transcript(0).find("C: STARTTLS"), std::string::npos);
    EXPECT_NE(transcript(0).find("C: AUTH PLAIN"), std::string::npos);
    expectNoPasswordAnywhere();
}

// CRAM-MD5 sends a digest keyed with the password instead of the password itself, which is why
// this login is exercised without TLS. The answer to the server's challenge still shows up in the
// transcript only as a placeholder.
TEST_F(RealServer, CramMd5OnTheLoopbackWithoutTls) {
    serve(serverWith("none"), false, 3);
    send("Reminder! Tea...");
    finishAll();
    const auto messages = server->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].at("tls"), "false");
    EXPECT_EQ(messages[0].at("mechanism"), "CRAM-MD5");
    EXPECT_NE(transcript(0).find("C: [answer redacted]"), std::string::npos);
    expectNoPasswordAnywhere();
}

// Calls the transport directly instead of going through the notifier, so serve() matters only for
// starting the server, and the preferences it writes play no part. The request has to carry
// everything itself: login, addresses, certificate and the finished message.
TEST_F(RealServer, ImplicitTlsWithCramMd5) {
    serve(serverWith("implicit"), false, 3);
    mail::SmtpRequest request;
    request.host = "127.0.0.1";
    request.port = server->port();
    // TLS starts with the first byte here, so useSSL stays false and no STARTTLS upgrade is asked
    // for.
    request.implicitTls = true;
    request.useSSL = false;
    request.mechanism = mail::Mechanism::cramMd5;
    request.username = "ada";
    request.password = kPassword;
    request.from = "dorvane@example.org";
    request.to = "ada@example.org";
    // No notifier composes this text, so it already needs CRLF line ends and the empty line
    // between headers and body.
    request.message = "From: dorvane@example.org\r\nTo: ada@example.org\r\nSubject: implicit\r\n\r\nTea\r\n";
    request.timeoutSeconds = 2;
    request.caFile = certificate_->certificate.string();
    const std::atomic<bool> abort{false};
    // Returns the outcome directly, so there is no loop to run and no finishAll(). The abort flag
    // stays false throughout.
    const auto result = mail::CurlSmtpTransport::converse(request, abort);
    EXPECT_EQ(result.kind, Kind::sent) << result.reply;
    const auto messages = server->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].at("tls"), "true");
    EXPECT_EQ(messages[0].at("mechanism"), "CRAM-MD5");
}

TEST_F(RealServer, HtmlWithItsImageArrives) {
    serve(serverWith("starttls"), true, 2);
    // U+FFFC is the object replacement character, which stands for the picture. "Tea at four " has
    // 12 characters, so it sits at index 12, where the attachment is set with length 1.
    richtext::AttributedString text(u"Tea at four \uFFFC");
    richtext::Attachment picture;
    picture.fileName = "cup.png";
    // The 8-byte PNG signature, a 4-byte length and the 4 letters of the first chunk make the 16
    // bytes expected below. The CR, LF and zero bytes among them would be damaged if the part were
    // treated as text.
    picture.contents = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    text.setAttributes(12, 1, {{richtext::kAttachmentAttribute, picture}});
    ASSERT_TRUE(
        notifier().sendEmailWithSubjectHTML("Reminder! Tea...", richtext::encodeAttributedString(text)));
    finishAll();
    const auto messages = server->messages();
    ASSERT_EQ(messages.size(), 1u);
    const auto& m = messages[0];
    EXPECT_EQ(m.at("texts.0.type"), "text/html");
    EXPECT_EQ(m.at("images.count"), "1");
    EXPECT_EQ(m.at("images.0.type"), "image/png");
    EXPECT_EQ(m.at("images.0.size"), "16");
    const std::string cid = m.at("images.0.cid");
    // The Content-ID header wraps the id in angle brackets but a cid: URL leaves them out, so
    // "<a@b>" has to appear as "cid:a@b". The length check makes sure something remains between
    // the brackets.
    ASSERT_GT(cid.size(), 2u);
    EXPECT_NE(m.at("texts.0.text").find("src=\"cid:" + cid.substr(1, cid.size() - 2) + "\""),
              std::string::npos)
        << m.at("texts.0.text");
    EXPECT_NE(m.at("texts.0.text").find("Tea at four"), std::string::npos);
}

// Each failure opens its panel; the message after it still goes out.
TEST_F(RealServer, FailuresOpenTheirPanelsAndTheNextMessageGoesOut) {
    struct Case {
        const char* name;
        SmtpServerOptions options;
        std::int64_t authentication;
        bool useSSL;
        const char* panelStart;
    } cases[] = {
        {"wrong PLAIN password", serverWith("starttls", [](auto& o) { o.password = "another"; }), 2, true,
         "Authentication Failed!  "},
        {"wrong CRAM-MD5 password", serverWith("none", [](auto& o) { o.password = "another"; }), 3, false,
         "Authentication Failed!  "},
        {"no AUTH offered though a login was asked for", serverWith("starttls", [](auto& o) { o.auth = ""; }),
         2, true, "Authentication Failed!  "},
        {"recipient refused", serverWith("starttls", [](auto& o) { o.refuseRecipient = "ada@example.org"; }),
         2, true,
         "Error Sending Mail Message: Message not sent: the mail server refused the recipient address "
         "\"ada@example.org\".\n\nThe server answered:\n550 5.1.1 <ada@example.org>: Recipient address "
         "rejected"},
        {"message refused after DATA", serverWith("starttls", [](auto& o) { o.refuseData = true; }), 2, true,
         "Error Sending Mail Message: Message not sent: the mail server refused the message.\n\nThe server "
         "answered:\n554 5.7.1 Message refused"},
        {"STARTTLS not offered", serverWith("none"), 2, true,
         "Error Sending Mail Message: Message not sent: the mail server 127.0.0.1:"},
        {"a DATA that never ends", serverWith("starttls", [](auto& o) { o.stallData = true; }), 2, true,
         "Error Sending Mail Message:connection timed out: the mail server 127.0.0.1:"},
        {"a port that never greets", serverWith("none", [](auto& o) { o.noGreeting = true; }), 0, false,
         "Error Sending Mail Message:connection timed out: the mail server 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.panels.clear();
        // A new notifier for each case makes index 0 in transcript() refer to this case's message.
        notifier_.reset();
        serve(c.options, c.useSSL, c.authentication);
        send("Reminder! failing...");
        finishAll();
        ASSERT_EQ(alerts.panels.size(), 1u);
        EXPECT_TRUE(alerts.panels[0].starts_with(c.panelStart)) << alerts.panels[0];
        EXPECT_TRUE(server->messages().empty()) << "nothing was delivered";
        // The settings ask for TLS and the server has none, so the conversation has to end before
        // either the login or the sender address goes out in the clear.
        if (std::string(c.name) == "STARTTLS not offered") {
            EXPECT_NE(alerts.panels[0].find("offers no encryption (STARTTLS)"), std::string::npos);
            EXPECT_EQ(transcript(0).find("C: AUTH"), std::string::npos) << "no login without TLS";
            EXPECT_EQ(transcript(0).find("MAIL FROM"), std::string::npos);
        }
        expectNoPasswordAnywhere();
        // serve() creates the new server before its assignment drops the old one, so without this
        // two would briefly share the folder.
        server.reset();
    }
    // After all of them, a good server gets the next message.
    alerts.panels.clear();
    // The notifier isn't reset this time: the one whose message has just timed out has to deliver
    // the next. It was built before this server existed, so the delivery also shows that a changed
    // port is picked up.
    serve(serverWith("starttls"), true, 2);
    send("Reminder! next...");
    finishAll();
    EXPECT_TRUE(alerts.panels.empty());
    EXPECT_EQ(server->messages().size(), 1u);
}

TEST_F(RealServer, AnUntrustedCertificateStopsTheConversation) {
    // Has to come before the first send(), which builds the notifier.
    trustTestCertificate = false;
    serve(serverWith("starttls"), true, 2);
    send("Reminder! Tea...");
    finishAll();
    ASSERT_EQ(alerts.panels.size(), 1u);
    // The words in parentheses come from the TLS library by way of libcurl, so this check depends
    // on that library's wording.
    EXPECT_TRUE(
        alerts.panels[0].starts_with("Error Sending Mail Message: Message not sent: the certificate of "
                                     "the mail server is not valid for the name \"127.0.0.1\" (SSL "
                                     "certificate problem: self-signed certificate)."))
        << alerts.panels[0];
    // The handshake fails after STARTTLS, so the login must not have begun.
    EXPECT_EQ(transcript(0).find("C: AUTH"), std::string::npos);
    EXPECT_TRUE(server->messages().empty());
}

TEST_F(RealServer, SmsReachesTheGatewayAddress) {
    serve(serverWith("starttls"), true, 2);
    prefs.set("sms", plist::Value("5551234"));
    prefs.set("phoneBox", plist::Value("Unsure"));
    notifier().sendSMSWithSubject("Reminder!", "Fri 12/18/2026 08:00 PM\nTea");
    finishAll();
    const auto messages = server->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].at("rcpt_tos.0"), "5551234@sms.example.net");
    EXPECT_EQ(messages[0].at("headers.Subject"), "Reminder!");
    EXPECT_EQ(messages[0].at("texts.0.text"), "Fri 12/18/2026 08:00 PM\nTea");
}

} // namespace
