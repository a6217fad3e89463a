/*
 * Tests when queued mail starts, what each request carries and how failures are told, on a
 * simulated clock. A message goes through the notifier and starts once a beat is ready, no other
 * conversation is running and its password, if it needs one, has been answered. A started
 * conversation stays open until the test calls transport.finish(), whose arguments play the
 * server's answer. Settings are changed through prefs between messages, and the results are read
 * from the recorded requests, panels, log lines and beeps.
 */
#include "MailFixture.h"
#include "mail/MailPacing.h"

#include <algorithm>
#include <optional>

namespace {

using mail::Mechanism;
using mail::SmtpOutcome;
using mail_test::MailFixture;
using Kind = mail::SmtpOutcome::Kind;

class Sender : public MailFixture {
protected:
    // Goes through notifier(), so the first call in a test also brings the sender to life with the
    // settings stored by then. Tests that need other settings from the start must set them before
    // it.
    mail::MailSender& queue(const std::string& subject = "Reminder! Tea...",
                            const std::string& to = "ada@example.org") {
        return notifier().sendMessageTo(to, subject, "Fri 12/18/2026\n \nTea", false);
    }
};

TEST_F(Sender, FiveMessagesStartOneBeatApartOneConversationAtATime) {
    for (int i = 0; i < 5; ++i)
        queue("Reminder " + std::to_string(i));
    EXPECT_EQ(notifier().outgoingMailCount(), 5);
    // Just short of the first beat, which comes at 10 s.
    advance(9.9);
    EXPECT_TRUE(transport.started.empty()) << "nothing starts before the first beat";
    std::vector<double> starts;
    std::vector<std::int64_t> counts;
    // 700 steps of 0.1 s make 70 s, enough for the fifth start near 50 s; the limit ends the loop
    // if a start never comes.
    for (int step = 0; step < 700 && starts.size() < 5; ++step) {
        const std::size_t before = transport.started.size();
        advance(0.1);
        ASSERT_LE(transport.running(), 1u);
        if (transport.started.size() > before) {
            // Seconds since the clock's starting value, so the first start should read about 10.
            starts.push_back(clock.now().secondsSince2001 - 800000000);
            // Ended in the same step, so that the beat alone decides when the next message starts.
            transport.finish(Kind::sent);
            counts.push_back(notifier().outgoingMailCount());
        }
    }
    ASSERT_EQ(starts.size(), 5u);
    // A message starts at its own poll and not at the beat itself, which the 1.01 s allow for. The
    // allowance stays the same for the fifth start, due near 50 s, so delays must not add up.
    for (std::size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i], 10.0 * double(i + 1), 1.01) << i;
    // Counted after each finish: a message leaves the count when its conversation ends, so 5
    // queued gives 4 after the first and 0 after the last.
    EXPECT_EQ(counts, (std::vector<std::int64_t>{4, 3, 2, 1, 0}));
    EXPECT_TRUE(log.contains("Message sent: Reminder 4"));
}

// A ready beat is not enough to start a message; the conversation must be free as well. The first
// message starts at about 10 s, and the second is still waiting at 70.5 s.
TEST_F(Sender, ALongConversationHoldsTheNextUntilItEnds) {
    queue("first");
    queue("second");
    advance(10.5);
    ASSERT_EQ(transport.started.size(), 1u);
    advance(60); // beats pass while the first one talks
    EXPECT_EQ(transport.started.size(), 1u);
    transport.finish(Kind::sent);
    advance(1.0); // a beat has come since the last start: the next goes at its next poll
    EXPECT_EQ(transport.started.size(), 2u);
}

// With nothing to send the beat stops after one that nobody used, so an idle program sleeps; the beat
// it left ready lets the next message start at its first poll, and the one after waits a whole beat.
TEST_F(Sender, AnUnusedBeatStopsTheBeatUntilMailComes) {
    notifier();
    advance(20.5);
    // The beat at 10 s is left ready. The one at 20 s finds it unused and sets no further timer.
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    queue("first");
    queue("second");
    advance(1.0);
    ASSERT_EQ(transport.started.size(), 1u);
    transport.finish(Kind::sent);
    // Both were queued at 20.5 s and the first started by 21.5 s. At 30.5 s the second must still
    // wait; 2.1 s more reach 32.6 s, past a beat at 31.5 s at the latest and a second for the
    // poll.
    advance(9.0);
    EXPECT_EQ(transport.started.size(), 1u);
    advance(2.1); // the beat 10 s after the first start, then the second's next poll
    EXPECT_EQ(transport.started.size(), 2u);
}

TEST_F(Sender, AskedMechanismAndThePasswordReadAtEachSend) {
    // With TLS on, as here, setting 1 reaches the transport as unnamed, which leaves the mechanism
    // open. Without TLS the same setting becomes CRAM-MD5, as a later test shows.
    struct Case {
        std::int64_t authentication;
        Mechanism mechanism;
        bool withPassword;
    } cases[] = {{0, Mechanism::none, false},
                 {2, Mechanism::plain, true},
                 {3, Mechanism::cramMd5, true},
                 {1, Mechanism::unnamed, true}};
    for (const auto& c : cases) {
        prefs.set("authenticationAD", plist::Value(c.authentication));
        // A different password each time, such as pw-2 and then pw-3, so one remembered from an
        // earlier message would show up in the request.
        credentials.stored = "pw-" + std::to_string(c.authentication);
        queue();
        advance(10);
        ASSERT_EQ(transport.running(), 1u) << c.authentication;
        const auto& request = transport.started.back().request;
        EXPECT_EQ(request.mechanism, c.mechanism);
        // Without a login neither the password nor the user name is put into the request, although
        // both are set.
        EXPECT_EQ(request.password, c.withPassword ? credentials.stored : std::string());
        EXPECT_EQ(request.username, c.withPassword ? "ada" : "");
        EXPECT_EQ(request.host, "smtp.example.org");
        EXPECT_EQ(request.port, 587);
        EXPECT_TRUE(request.useSSL);
        EXPECT_EQ(request.from, "ada@mail.example.org");
        EXPECT_EQ(request.timeoutSeconds, 30);
        transport.finish(Kind::sent);
    }
    EXPECT_FALSE(secretAppearsAnywhere());
}

// The panel says in words what failed, then the server's own reply; the log keeps one line of it.
TEST_F(Sender, EachFailureOpensItsPanelAndTheNextMessageStillGoesOut) {
    using Reason = SmtpOutcome::Reason;
    struct Case {
        // The kind picks the opening words of the panel and whether there is a beep: notSent beeps
        // once, authenticationFailed and timedOut do not.
        Kind kind;
        // Left empty where the kind says enough, or where the server closed the connection without
        // giving a reason.
        std::optional<Reason> reason;
        // Raw server text, which may hold any bytes. In the 554 case the two invalid bytes become
        // a replacement character each, and the carriage return with the escape character after it
        // leaves one more, while the line end stays a line end in the panel.
        std::string reply;
        // Where the conversation stood when it ended. DATA appears as it is, in \"after DATA\";
        // \"the connection\" becomes \"after connecting\" and, on a timeout, adds the advice about
        // TLS on connect.
        std::string step;
        std::string panel; // the whole panel
        // The panel's text on a single line: the break before the reply becomes \" Server: \", and
        // a line end inside the reply is written as a backslash and an n. Empty means the log is
        // not checked for this case.
        std::string logLine;
        int beeps;
    } cases[] = {
        {Kind::authenticationFailed,
         {},
         "535 5.7.8 Authentication credentials invalid",
         "AUTH",
         "Authentication Failed!  The mail message could not be sent.  Make sure your mail server username "
         "and password are correct.\n\nThe server answered:\n535 5.7.8 Authentication credentials invalid",
         "Authentication Failed!  The mail message could not be sent.  Make sure your mail server username "
         "and password are correct. Server: 535 5.7.8 Authentication credentials invalid",
         0},
        {Kind::timedOut,
         {},
         "",
         "DATA",
         "Error Sending Mail Message:connection timed out: the mail server smtp.example.org:587 did not "
         "answer "
         "for 30 seconds after DATA.",
         "Error Sending Mail Message: Connection timed out: smtp.example.org:587 silent after DATA",
         0},
        {Kind::timedOut,
         {},
         "",
         "the connection",
         "Error Sending Mail Message:connection timed out: the mail server smtp.example.org:587 did not "
         "answer "
         "for 30 seconds after connecting. If the server expects TLS from the start (often port "
         "465), choose \"TLS on connect\".",
         "Error Sending Mail Message: Connection timed out: smtp.example.org:587 silent after connecting",
         0},
        {Kind::notSent, Reason::recipientRefused, "550 5.1.1 <x@example.org>: Recipient address rejected",
         "RCPT TO",
         "Error Sending Mail Message: Message not sent: the mail server refused the recipient address "
         "\"ada@example.org\".\n\nThe server answered:\n550 5.1.1 <x@example.org>: Recipient address "
         "rejected",
         "Error Sending Mail Message: Message not sent: the mail server refused the recipient address "
         "\"ada@example.org\". Server: 550 5.1.1 <x@example.org>: Recipient address rejected",
         1},
        {Kind::notSent,
         {},
         "",
         "DATA",
         "Error Sending Mail Message: Message not sent: the server closed the connection (after DATA).",
         "Error Sending Mail Message: Message not sent: the server closed the connection (after DATA).",
         1},
        {Kind::notSent, Reason::messageRefused, "554 \xFF\xFE not\r\x1B[2J text\n554 more", "the message",
         "Error Sending Mail Message: Message not sent: the mail server refused the message.\n\nThe server "
         "answered:\n554 \xEF\xBF\xBD\xEF\xBF\xBD not\xEF\xBF\xBD[2J text\n554 more",
         "Error Sending Mail Message: Message not sent: the mail server refused the message. Server: 554 "
         "\xEF\xBF\xBD\xEF\xBF\xBD not\xEF\xBF\xBD[2J text\\n554 more",
         1},
        {Kind::notSent, Reason::certificate, "", "STARTTLS",
         "Error Sending Mail Message: Message not sent: the certificate of the mail server is not valid for "
         "the name \"smtp.example.org\". Nothing was sent to it. Check the server name in the Mail Server "
         "preferences.",
         "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        // The recorders keep everything from earlier cases, and the checks below expect the
        // results of this case alone.
        alerts.panels.clear();
        log.lines.clear();
        dialogs.beeps = 0;
        // The second message shows that a failure frees the conversation; if it stayed taken, next
        // would never start.
        queue("failing");
        queue("next");
        advance(10);
        transport.finish(c.kind, c.reply, c.reason, c.step);
        // Compares the whole list, so a second panel for the same failure would fail the test too.
        EXPECT_EQ(alerts.panels, std::vector<std::string>{c.panel});
        if (!c.logLine.empty()) {
            EXPECT_TRUE(log.contains(c.logLine)) << (log.lines.empty() ? "" : log.lines.back());
        }
        EXPECT_FALSE(log.anyContains("Message sent: failing"));
        EXPECT_EQ(dialogs.beeps, c.beeps);
        // Reaches the beat after the failed start; the failed message is not tried again in its
        // place.
        advance(10);
        ASSERT_EQ(transport.running(), 1u) << "the next message goes out";
        transport.finish(Kind::sent);
        EXPECT_TRUE(log.contains("Message sent: next"));
        EXPECT_EQ(notifier().outgoingMailCount(), 0);
    }
}

// A refusal of 150 kB shows a few lines of it, and the log line stays short.
TEST_F(Sender, AGiantRefusalIsCutInThePanelAndTheLog) {
    std::string reply;
    // Each line has 75 bytes with its line end, so 2000 of them make 150000 bytes.
    for (int i = 0; i < 2000; ++i)
        reply += "550-" + std::string(70, 'x') + "\n";
    reply += "550 end";
    queue("failing");
    advance(10);
    transport.finish(Kind::notSent, reply, SmtpOutcome::Reason::messageRefused, "the message");
    ASSERT_EQ(alerts.panels.size(), 1u);
    // Both limits are needed: ten line ends would still allow one enormous line, and 1500 bytes
    // would allow hundreds of very short ones.
    EXPECT_LT(alerts.panels[0].size(), 1500u);
    // The panel's own words before the reply use three line ends, which leaves at most seven for
    // the reply.
    EXPECT_LE(std::count(alerts.panels[0].begin(), alerts.panels[0].end(), '\n'), 10);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_LT(log.lines.back().size(), 1000u);
}

// A reminder title with line ends must not write lines of its own into the log.
TEST_F(Sender, LogLinesEscapeControlCharacters) {
    // Written raw, the part after the line end would look like a log entry of its own, reporting a
    // message that was never sent.
    queue("Tea\r\nMessage sent: forged\x1B[31m");
    advance(10);
    transport.finish(Kind::sent);
    // Checks all lines, since the two searches below would be satisfied by one good line beside a
    // bad one.
    for (const auto& line : log.lines) {
        EXPECT_EQ(line.find_first_of("\r\n\x1B"), std::string::npos) << line;
    }
    EXPECT_TRUE(log.contains("Sending message: Tea\\r\\nMessage sent: forged\\x1B[31m"));
    EXPECT_TRUE(log.contains("Message sent: Tea\\r\\nMessage sent: forged\\x1B[31m"));
}

TEST_F(Sender, APlainLoginWithoutTlsGoesOnlyToThisMachine) {
    // The login asked for is still PLAIN, which hands the password itself to the server, so
    // without TLS it would cross the network readable.
    prefs.set("useSSL", plist::Value(false));
    queue();
    advance(10);
    EXPECT_TRUE(transport.started.empty());
    ASSERT_EQ(alerts.panels.size(), 1u);
    EXPECT_EQ(alerts.panels[0], mail::kPlainInClearText);
    // A message refused before its conversation starts must still leave the count and clear the
    // flag, or the mail after it would wait for a conversation that never ends.
    EXPECT_EQ(notifier().outgoingMailCount(), 0);
    EXPECT_FALSE(notifier().pacing().mailSendInProgress);

    prefs.set("authenticationAD", plist::Value(std::int64_t{3})); // CRAM-MD5 sends no password
    queue();
    advance(10);
    ASSERT_EQ(transport.running(), 1u);
    EXPECT_EQ(transport.started.back().request.mechanism, Mechanism::cramMd5);
    transport.finish(Kind::sent);

    prefs.set("authenticationAD", plist::Value(std::int64_t{1})); // any mechanism: only CRAM-MD5 is offered
    queue();
    advance(10);
    ASSERT_EQ(transport.running(), 1u);
    EXPECT_EQ(transport.started.back().request.mechanism, Mechanism::cramMd5);
    transport.finish(Kind::sent);

    prefs.set("authenticationAD", plist::Value(std::int64_t{2}));
    // On the loopback names the password does not leave this machine, so PLAIN is allowed without
    // TLS.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        prefs.set("smtpServerNameAD", plist::Value(host));
        queue();
        advance(10);
        ASSERT_EQ(transport.running(), 1u) << host;
        EXPECT_EQ(transport.started.back().request.mechanism, Mechanism::plain);
        transport.finish(Kind::sent);
    }
    // Back to a remote server with useSSL still off, so the port is what now makes PLAIN
    // acceptable.
    prefs.set("smtpServerNameAD", plist::Value("smtp.example.org"));
    // The port is stored as text here, and the request must carry it as the number 465.
    prefs.set("serverPortAD", plist::Value("465")); // implicit TLS
    queue();
    advance(10);
    ASSERT_EQ(transport.running(), 1u);
    EXPECT_EQ(transport.started.back().request.port, 465);
    EXPECT_TRUE(transport.started.back().request.implicitTls);
}

TEST_F(Sender, SettingsThatCannotMakeAConversationAreReported) {
    // Each case spoils one setting. Ports are tried as text and as a number, and 70000 lies above
    // the highest port, 65535. The line end in the sender's address would otherwise start an SMTP
    // command of its own.
    struct Case {
        const char* key;
        plist::Value value;
        const char* panelPart;
    } cases[] = {
        {"smtpServerNameAD", plist::Value(""), "no mail server is set"},
        {"smtpServerNameAD", plist::Value("smtp.example.org/x"), "is not a mail server name"},
        {"serverPortAD", plist::Value("0"), "\"0\" is not a port number"},
        {"serverPortAD", plist::Value("smtp"), "is not a port number"},
        {"serverPortAD", plist::Value(std::int64_t{70000}), "\"70000\" is not a port number"},
        {"emailAddressAD", plist::Value("ada\r\nRCPT TO:<x@y>"), "is not an email address to send from"},
    };
    for (const auto& c : cases) {
        // Put back at the end of the round, so that one setting at a time is wrong. It is
        // dereferenced there, so a key used in these cases must already have a value.
        const auto saved = prefs.value(c.key);
        prefs.set(c.key, c.value);
        alerts.panels.clear();
        queue();
        advance(10);
        EXPECT_TRUE(transport.started.empty()) << c.panelPart;
        ASSERT_EQ(alerts.panels.size(), 1u) << c.panelPart;
        EXPECT_TRUE(alerts.panels[0].starts_with("Error Sending Mail Message: Message not sent: "));
        EXPECT_NE(alerts.panels[0].find(c.panelPart), std::string::npos) << alerts.panels[0];
        EXPECT_EQ(notifier().outgoingMailCount(), 0);
        prefs.set(c.key, *saved);
    }
    // All settings are good again here, so the recipient is what stops this message.
    queue("to nobody", "not an address");
    advance(10);
    EXPECT_TRUE(alerts.anyPanelContains("is not an email address to send to"));
}

TEST_F(Sender, TheSubjectIsCleanedInTheMessage) {
    queue("Reminder! Call\nAlice\tnow...");
    advance(10);
    ASSERT_EQ(transport.started.size(), 1u);
    // The line end becomes a space and the tab is dropped, hence \"Call Alicenow\". The line ends
    // around the expected text show that the subject is one whole header line.
    EXPECT_NE(transport.started[0].request.message.find("\r\nSubject: Reminder! Call Alicenow...\r\n"),
              std::string::npos);
    // The log keeps the original subject with its control characters escaped, not the cleaned one.
    EXPECT_TRUE(log.contains("Sending message: Reminder! Call\\nAlice\\tnow..."));
}

TEST_F(Sender, ASenderGoneWhileThePasswordIsReadStartsNothing) {
    queue();
    // Moves time alone. advance(), used in most tests, also lets the password be answered, and
    // this test needs the question left open.
    scheduler.advance(10);
    ASSERT_EQ(credentials.waiting(), 1u);
    // The answer now arrives after its sender is destroyed, so the callback must neither use the
    // sender nor start a conversation.
    notifier_.reset();
    credentials.answer();
    EXPECT_TRUE(transport.started.empty());
}

// An unanswered keyring prompt holds only the message that needs its answer: the conversation is not
// taken meanwhile, the user is told once why mail waits, and the message goes at the beat after the answer.
TEST_F(Sender, AKeyringPromptHoldsNoOtherMessage) {
    queue("needs the password");
    ASSERT_EQ(credentials.waiting(), 1u) << "asked as it is queued";
    // The second message is to need no password, so nothing but the beat and the conversation can
    // hold it back.
    prefs.set("authenticationAD", plist::Value(std::int64_t{0}));
    queue("needs no login");
    // The beat at 10 s goes to the second message, although the first was queued before it.
    scheduler.advance(10.5); // nobody answers the keyring
    ASSERT_EQ(transport.started.size(), 1u);
    EXPECT_NE(transport.started[0].request.message.find("Subject: needs no login"), std::string::npos);
    transport.finish(Kind::sent);
    EXPECT_EQ(alerts.panels, std::vector<std::string>{mail::kWaitingForKeyringText});
    // Three more beats pass, at about 20, 30 and 40 s, without a second panel or a start.
    scheduler.advance(30);
    EXPECT_EQ(alerts.panels.size(), 1u) << "told once";
    EXPECT_EQ(transport.started.size(), 1u);

    // Asks for a login again, so that the waiting message is expected to carry the password.
    prefs.set("authenticationAD", plist::Value(std::int64_t{2}));
    credentials.answer();
    // Long enough to reach the next beat, at which the answered message may start.
    scheduler.advance(10);
    ASSERT_EQ(transport.started.size(), 2u);
    EXPECT_EQ(transport.started[1].request.password, credentials.stored);
    transport.finish(Kind::sent);
    EXPECT_EQ(notifier().outgoingMailCount(), 0);
}

// An older version kept the password in the settings; at start it moves to the credential store, and a
// message due before the move is done signs in with the one still in the settings.
TEST_F(Sender, AMessageDueBeforeThePasswordHasMovedSignsInWithTheOneStillInTheSettings) {
    prefs.set("authenticationAD", plist::Value(std::int64_t{2}));
    prefs.set("passwordAD", std::string("from-an-older-version"));
    // With the store empty, the password in the request can have come from nowhere but the
    // settings.
    credentials.stored.clear();
    queue();
    advance(10);
    ASSERT_EQ(transport.running(), 1u);
    EXPECT_EQ(transport.started.back().request.password, "from-an-older-version");
    transport.finish(Kind::sent);
}

TEST_F(Sender, ChangingTheRateRestartsTheBeat) {
    // Starts the beat at the default rate, so that the change below has a running beat to replace.
    notifier();
    prefs.set("rateIndex", plist::Value(std::int64_t{2}));
    notifier().beatChanged();
    EXPECT_TRUE(log.contains("Restarted beat"));
    EXPECT_TRUE(log.contains("Time Interval: 30.000000"));
    EXPECT_EQ(notifier().pacing().beatPeriod(), 30);
    log.lines.clear();
    // Nothing has changed since the last call, so the interval is logged but the beat is not
    // restarted. A restart would put off mail that is already waiting for it.
    notifier().beatChanged();
    EXPECT_EQ(log.lines, std::vector<std::string>{"Time Interval: 30.000000"});
    queue();
    // Index 2 means 30 s: at 29.5 s nothing may have started, and at 30.5 s the message has gone.
    advance(29.5);
    EXPECT_TRUE(transport.started.empty());
    advance(1.0);
    EXPECT_EQ(transport.started.size(), 1u);
}

TEST_F(Sender, TheStoredRateSetsTheFirstBeat) {
    // Set before the sender exists, so the first beat already takes 20 s and no call to
    // beatChanged() is needed.
    prefs.set("rateIndex", plist::Value(std::int64_t{1}));
    queue();
    advance(19.5);
    EXPECT_TRUE(transport.started.empty());
    advance(1.0);
    EXPECT_EQ(transport.started.size(), 1u);
}

} // namespace
