// Five messages at the fastest rate against a real server, on the real 10-second beat: the only mail test
// that takes its time (about 50 s; ctest starts it first and runs the rest beside it).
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
#include "store/RegisteredDefaults.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// Queues five mails at once and compares the times at which the server saw each one start with the
// time of queueing.
TEST(PacingOnTheWire, FiveMessagesStartAboutTenSecondsApart) {
    TemporaryFolder folder;
    const TestCertificate certificate = TestCertificate::make(folder.path());
    SmtpServerOptions options;
    options.tls = "starttls";
    options.password = "pw";
    // Longer than the 70 seconds the loop may run below, so the server does not end first.
    options.lifetimeSeconds = 90;
    SmtpTestServer server(folder.path(), options, &certificate);

    // Locals are destroyed in reverse order, so the notifier and the transport go before the loop
    // they were given.
    LoopScheduler loop;
    MemoryPreferencesStore prefs;
    prefs.registerDefaults(store::registeredDefaults());
    prefs.set("email", plist::Value("ada@example.org"));
    prefs.set("emailAddressAD", plist::Value("dorvane@example.org"));
    prefs.set("smtpServerNameAD", plist::Value("127.0.0.1"));
    prefs.set("serverPortAD", plist::Value(std::int64_t{server.port()}));
    prefs.set("authenticationAD", plist::Value(std::int64_t{2}));
    prefs.set("usernameAD", plist::Value("ada"));
    prefs.set("rateIndex", plist::Value(std::int64_t{0}));
    RecordingLog log;
    ScriptedDialogs dialogs;
    RecordingAlerts alerts;
    FakeCredentialStore credentials;
    credentials.stored = "pw";
    FakeNetwork network;
    RecordingScriptRunner scripts;
    FakeUserIdentity identity;
    mail::CurlSmtpTransport transport(loop);
    mail::MailConfig config;
    prefs.set("smtpCAFileAD", plist::Value(certificate.certificate.string()));
    mail::MailNotifier notifier(
        {loop, loop, prefs, log, dialogs, alerts, credentials, network, scripts, identity, transport},
        config);

    // 978307200 is the number of seconds from 1970 to 2001; it puts the loop's clock on the Unix
    // scale of the server's times.
    const double queued = loop.now().secondsSince2001 + 978307200.0;
    for (int i = 1; i <= 5; ++i)
        notifier.sendEmailWithSubject("Reminder " + std::to_string(i), "Tea");
    // Starts with the count right after queueing: the expected 5 shows that no mail has left the
    // queue yet.
    std::vector<std::int64_t> counts{notifier.outgoingMailCount()};
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // Done at each check, as the test itself is held up in runUntil meanwhile.
            credentials.answer();
            // Only changes are recorded, so two mails leaving between checks would show as a gap.
            if (notifier.outgoingMailCount() != counts.back())
                counts.push_back(notifier.outgoingMailCount());
            return notifier.outgoingMailCount() == 0;
        },
        70));
    EXPECT_EQ(counts, (std::vector<std::int64_t>{5, 4, 3, 2, 1, 0}));
    EXPECT_TRUE(alerts.panels.empty());
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 5u);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const double started = std::stod(messages[i].at("mail_started")) - queued;
        // Expected at 10, 20, 30, 40 and 50 seconds. Each is measured from the queueing and not
        // from the mail before, so small delays cannot add up unnoticed.
        EXPECT_NEAR(started, 10.0 * double(i + 1), 1.5) << messages[i].at("headers.Subject");
    }
}

} // namespace
