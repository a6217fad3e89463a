// The sender against a real MTA: Exim on 127.0.0.1 and ::1, started by the test with a CA of its own.
#include "EximTestServer.h"
#include "FakeCredentialStore.h"
#include "FakeMailTestView.h"
#include "FakeNetwork.h"
#include "FakeUserIdentity.h"
#include "LoopScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingAlerts.h"
#include "RecordingLog.h"
#include "RecordingScriptRunner.h"
#include "ScriptedDialogs.h"
#include "TemporaryFolder.h"
#include "mail/CurlSmtpTransport.h"
#include "mail/MailNotifier.h"
#include "mail/MailTestController.h"
#include "store/RegisteredDefaults.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;
using Field = mail::MailTestView::Field;

// One value serves as the password of the server's account, as what the fake credential store
// hands out, and as the text searched for in the log lines. It is long and unlike other text, so a
// match in the log is a leak and not chance.
constexpr const char* kPassword = "correct horse battery staple";

// One server, certificate and folder serve the whole suite, while preferences, fakes, transport
// and notifier are new for each test, because googletest builds a fresh fixture object every time.
// Mail delivered by earlier tests therefore stays on the server, and tests count through arrived()
// instead of reading the server's list themselves.
class Exim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order matters: the certificate is written below the folder, and the server needs
        // both of them.
        folder_ = new TemporaryFolder;
        // For 127.0.0.1 only: "localhost" and ::1 are names it is not valid for.
        certificate_ = new TestCertificate(TestCertificate::make(folder_->path(), "IP:127.0.0.1"));
        server_ = new EximTestServer(folder_->path(), {"ada", kPassword}, *certificate_);
    }
    static void TearDownTestSuite() {
        // Reverse order of creation: the server goes first, as it was built from the certificate
        // and the folder.
        delete server_;
        delete certificate_;
        delete folder_;
    }

    Exim() {
        // The registered defaults go in first and the account below is laid over them, so a
        // setting that a test removes falls back to its default.
        prefs.registerDefaults(store::registeredDefaults());
        prefs.set("email", plist::Value("ada@example.org"));
        prefs.set("emailAddressAD", plist::Value("dorvane@example.org"));
        prefs.set("smtpServerNameAD", plist::Value("127.0.0.1"));
        prefs.set("serverPortAD", plist::Value(std::int64_t{server_->startTlsPort()}));
        prefs.set("useSSL", plist::Value(true));
        prefs.set("authenticationAD", plist::Value(std::int64_t{2}));
        prefs.set("usernameAD", plist::Value("ada"));
        prefs.set("smtpCAFileAD", plist::Value(certificate_->certificate.string()));
        credentials.stored = kPassword;
        // The server keeps what earlier tests sent, so the count at this moment marks where this
        // test's own messages begin.
        before_ = server_->messages().size();
    }

    // Built at the first call, so a test can still change timeoutSeconds before it. After that the
    // configuration is fixed: a test that wants another time-out must reset notifier_ and let the
    // next call build a new one. Preferences are different, as changes to them between two sends
    // take effect on the same notifier.
    mail::MailNotifier& notifier() {
        if (!notifier_) {
            mail::MailConfig config;
            config.defaultSmsGatewayDomain = "sms.example.net";
            config.pacing = {0.05, 0.01};
            config.timeoutSeconds = timeoutSeconds;
            // Shorter than the one second for which the keyring test leaves the password question
            // open, so the notice is due within that wait.
            config.passwordWaitNoticeSeconds = 0.3;
            notifier_ = std::make_unique<mail::MailNotifier>(
                mail::MailServices{loop, loop, prefs, log, dialogs, alerts, credentials, network, scripts,
                                   identity, transport},
                config);
        }
        return *notifier_;
    }

    // Queues one email and runs the loop until nothing is outgoing, for up to 20 seconds. A
    // refused or failed mail also leaves the queue, so returning says nothing about delivery; the
    // caller looks at the panels and at arrived(). The assertion leaves only this helper, and the
    // calling test goes on after it.
    void sendAndFinish(const std::string& subject = "Reminder! Tea...") {
        notifier().sendEmailWithSubject(subject, "Fri 12/18/2026 08:00 PM\n \nTea");
        ASSERT_TRUE(loop.runUntil(
            [&] {
                // Answered at each check, because the password read is asked for at some point
                // while the loop runs and the mail cannot go before it has its answer.
                credentials.answer();
                return notifier().outgoingMailCount() == 0;
            },
            20))
            << "mail still outgoing";
    }

    // What this test's messages made arrive.
    std::vector<EximTestServer::Message> arrived() const {
        auto all = server_->messages();
        // The minimum keeps the start within the list even if it were shorter than before. With
        // before_ at 3 and five messages on the server, the last two are returned.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before_, all.size())), all.end()};
    }

    // EXPECT and not ASSERT, since a googletest assertion that returns cannot stand in a function
    // with a result. The empty string keeps the index valid when no panel was shown. Panels pile
    // up, so a test that sends again must clear them before asking for the only one.
    std::string onlyPanel() const {
        EXPECT_EQ(alerts.panels.size(), 1u);
        return alerts.panels.empty() ? std::string() : alerts.panels[0];
    }

    // Created and deleted by the two suite functions alone; a test may use them but must not
    // replace them.
    static TemporaryFolder* folder_;
    static TestCertificate* certificate_;
    static EximTestServer* server_;

    std::size_t before_ = 0;
    // Read once, when notifier() builds the notifier.
    double timeoutSeconds = 5;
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
    // Declared last so that it is destroyed first, while the loop, the fakes and the transport it
    // was given still exist.
    std::unique_ptr<mail::MailNotifier> notifier_;
};

TemporaryFolder* Exim::folder_ = nullptr;
TestCertificate* Exim::certificate_ = nullptr;
EximTestServer* Exim::server_ = nullptr;

// STARTTLS and PLAIN, a sender with a display name, fields with white space around them.
TEST_F(Exim, StartTlsDeliversFromADisplayNameWithTrimmedFields) {
    prefs.set("emailAddressAD", plist::Value("  Ada Lovelace <dorvane@example.org> "));
    prefs.set("smtpServerNameAD", plist::Value(" 127.0.0.1 "));
    prefs.set("usernameAD", plist::Value("ada "));
    prefs.set("email", plist::Value(" Charles Babbage <ada@example.org>"));
    // The two bytes after the K are one letter outside ASCII, which the Subject header can carry
    // only as an encoded word.
    sendAndFinish("Reminder! K\xC3\xA4se um vier...");
    // The streamed part of a googletest check is evaluated only when the check fails, so front()
    // is not called on an empty list.
    EXPECT_TRUE(alerts.panels.empty()) << alerts.panels.front();
    const auto messages = arrived();
    ASSERT_EQ(messages.size(), 1u) << server_->log();
    const auto& m = messages[0];
    // The envelope takes the bare addresses, while the From and To headers further down keep the
    // display names. Both come from the same two preferences.
    EXPECT_EQ(m.sender, "dorvane@example.org");
    EXPECT_EQ(m.recipients, std::vector<std::string>{"ada@example.org"});
    EXPECT_EQ(m.authenticatedAs, "ada");
    EXPECT_TRUE(m.tls);
    EXPECT_EQ(m.header("From"), "Ada Lovelace <dorvane@example.org>");
    EXPECT_EQ(m.header("To"), "Charles Babbage <ada@example.org>");
    EXPECT_TRUE(m.header("Subject").starts_with("=?UTF-8?B?")) << m.header("Subject");
    EXPECT_NE(m.body.find("Tea"), std::string::npos);
}

// TLS from the first byte on a port that is not 465, by the Connection setting; without it, the
// time-out panel says what to choose.
TEST_F(Exim, TlsOnConnectOnAnyPortByTheSetting) {
    // The server listens on a second port for TLS from the first byte. The port number alone does
    // not tell the sender so; the connection key does.
    prefs.set("serverPortAD", plist::Value(std::int64_t{server_->tlsOnConnectPort()}));
    prefs.set("authenticationAD", plist::Value(std::int64_t{3}));
    prefs.set(mail::kConnectionKey, plist::Value(mail::kTlsOnConnect));
    sendAndFinish();
    EXPECT_TRUE(alerts.panels.empty()) << alerts.panels.front();
    const auto messages = arrived();
    ASSERT_EQ(messages.size(), 1u) << server_->log();
    EXPECT_TRUE(messages[0].tls);
    EXPECT_EQ(messages[0].authenticatedAs, "ada");

    // The next send is meant to run into the time-out, so it is made short, and the reset lets the
    // following send build a notifier that has it.
    timeoutSeconds = 1;
    notifier_.reset();
    // Without the setting the client waits for a greeting while the server waits for a TLS hello.
    // Neither speaks, and only the time-out ends it.
    prefs.remove(mail::kConnectionKey);
    sendAndFinish();
    const std::string panel = onlyPanel();
    EXPECT_TRUE(
        panel.starts_with("Error Sending Mail Message:connection timed out: the mail server 127.0.0.1:"))
        << panel;
    EXPECT_NE(
        panel.find("If the server expects TLS from the start (often port 465), choose \"TLS on connect\"."),
        std::string::npos)
        << panel;

    // STARTTLS chosen against a server that speaks TLS at once, the other way round: the handshake fails.
    alerts.panels.clear();
    // Here the server greets in plain text where the client expects TLS, so the attempt fails on
    // the first bytes instead of waiting.
    prefs.set("serverPortAD", plist::Value(std::int64_t{server_->startTlsPort()}));
    prefs.set(mail::kConnectionKey, plist::Value(mail::kTlsOnConnect));
    sendAndFinish();
    EXPECT_NE(onlyPanel().find("no encrypted connection could be made with 127.0.0.1:"), std::string::npos)
        << onlyPanel();
    // Still the one message from the first send; neither of the two failed attempts delivered
    // anything.
    EXPECT_EQ(arrived().size(), 1u);
}

// The first two cases trust the test's CA but reach the server by a name its certificate does not
// cover. The third uses the covered address and is given no CA file, so the chain is what fails.
TEST_F(Exim, CertificateFailuresNameTheHost) {
    struct Case {
        const char* host;
        bool trusted;
        const char* panelStart;
    } cases[] = {
        {"localhost", true,
         "Error Sending Mail Message: Message not sent: the certificate of the mail server is not valid for "
         "the name \"localhost\" ("},
        {"::1", true,
         "Error Sending Mail Message: Message not sent: the certificate of the mail server is not valid for "
         "the name \"::1\" ("},
        {"127.0.0.1", false,
         "Error Sending Mail Message: Message not sent: the certificate of the mail server is not valid for "
         "the name \"127.0.0.1\" (SSL certificate problem: self-signed certificate)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        // The cases share one recorder, and onlyPanel() counts everything in it.
        alerts.panels.clear();
        prefs.set("smtpServerNameAD", plist::Value(c.host));
        prefs.set("smtpCAFileAD",
                  plist::Value(c.trusted ? certificate_->certificate.string() : std::string()));
        sendAndFinish();
        EXPECT_TRUE(onlyPanel().starts_with(c.panelStart)) << onlyPanel();
        // That line is the server's answer to STARTTLS, the last thing it said before the
        // handshake. Quoted in the panel, it would pass for the reason of the failure.
        EXPECT_EQ(onlyPanel().find("220 TLS go ahead"), std::string::npos);
    }
    EXPECT_TRUE(arrived().empty());
    // The log is searched after the three failures together, as it is not cleared between the
    // cases.
    for (const auto& line : log.lines)
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

TEST_F(Exim, RefusedLoginAndRecipientShowTheServersWords) {
    // The server's account has another password, so the login is refused and the conversation
    // never gets as far as a recipient.
    credentials.stored = "wrong";
    sendAndFinish();
    EXPECT_TRUE(
        onlyPanel().starts_with("Authentication Failed!  The mail message could not be sent.  Make sure "
                                "your mail server username and password are correct.\n\nThe server "
                                "answered:\n535 Incorrect authentication data"))
        << onlyPanel();

    alerts.panels.clear();
    // The login has to succeed now, or the recipient would not be reached. The notifier is the
    // same one, so this also shows that the corrected password is used for the next mail.
    credentials.stored = kPassword;
    prefs.set("email", plist::Value("refused@example.org"));
    sendAndFinish();
    // Compared whole, so nothing may follow the server's answer in the panel.
    EXPECT_EQ(onlyPanel(),
              "Error Sending Mail Message: Message not sent: the mail server refused the recipient "
              "address \"refused@example.org\".\n\nThe server answered:\n550 5.1.1 "
              "<refused@example.org>: no such user here");
    EXPECT_TRUE(log.anyContains("refused the recipient address"));
    EXPECT_TRUE(arrived().empty());
}

// A title with line ends: one clean Subject at the server, and no line of its own in the log.
TEST_F(Exim, ATitleWithLineEndsWritesNoFakeLogLines) {
    // Written into a header as it stands, this title would begin a second header line; in the log
    // it would look like an entry of its own. The line end is expected to become a single space.
    sendAndFinish("Tea\r\nMessage sent: forged");
    const auto messages = arrived();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].header("Subject"), "Tea Message sent: forged");
    for (const auto& line : log.lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_FALSE(log.contains("Message sent: forged"));
}

// The keyring's first-use prompt: the user is told why mail waits, and it goes once the password comes.
TEST_F(Exim, MailWaitingForTheKeyringGoesOnceThePasswordComes) {
    // Not through sendAndFinish(), which would answer the password question at once.
    notifier().sendEmailWithSubject("Reminder! waits...", "Tea");
    loop.runUntil([] { return false; }, 1.0); // the keyring asks its question; nobody answers yet
    ASSERT_EQ(alerts.panels, std::vector<std::string>{mail::kWaitingForKeyringText});
    EXPECT_TRUE(arrived().empty());
    EXPECT_FALSE(notifier().pacing().mailSendInProgress) << "no conversation is held for the answer";
    // One answer is enough: the message is already waiting for it, and no second send is made.
    credentials.answer();
    ASSERT_TRUE(loop.runUntil([&] { return notifier().outgoingMailCount() == 0; }, 20));
    // Still the waiting notice alone, so it was not repeated and no failure followed it.
    EXPECT_EQ(alerts.panels.size(), 1u);
    EXPECT_EQ(arrived().size(), 1u) << server_->log();
}

// The test button sends at once and its sheet tells what the server said.
TEST_F(Exim, TheTestButtonSendsAtOnceAndItsSheetTellsTheOutcome) {
    mail_test::FakeMailTestView view;
    // The fake view does not store these in the preferences, so the port and password typed here
    // are not the fixture's. The message arriving below shows that the account set up by the
    // fixture was used.
    view.fields = {{Field::email, "ada@example.org"},
                   {Field::emailAddress, "dorvane@example.org"},
                   {Field::smtpServerName, "127.0.0.1"},
                   {Field::serverPort, "587"},
                   {Field::username, "ada"},
                   {Field::password, "x"}};
    mail::MailTestController buttons(view, notifier(), dialogs);
    buttons.sendTestMail();
    ASSERT_TRUE(loop.runUntil(
        [&] {
            credentials.answer();
            return !view.sheets.empty();
        },
        20));
    EXPECT_EQ(view.sheets.back().title, "Test email sent.");
    const auto messages = arrived();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].header("Subject"), "Dorvane Test Email");

    // Set in both places, because saving in the fake view carries nothing from its fields to the
    // preferences.
    prefs.set("email", plist::Value("refused@example.org"));
    view.fields[Field::email] = "refused@example.org";
    buttons.sendTestMail();
    ASSERT_TRUE(loop.runUntil(
        [&] {
            credentials.answer();
            // Sheets are not cleared between the two runs, so the second outcome is awaited by the
            // count; waiting for any sheet would end at once on the first.
            return view.sheets.size() == 2;
        },
        20));
    EXPECT_EQ(view.sheets.back().title, "Test Email Not Sent");
    EXPECT_NE(view.sheets.back().text.find("no such user here"), std::string::npos)
        << view.sheets.back().text;
    EXPECT_TRUE(alerts.panels.empty()) << "the sheet tells it, not a panel";
    // The last progress text is empty, so no message about sending is left standing once the sheet
    // is up.
    EXPECT_EQ(view.progress.back(), "");
}

} // namespace
