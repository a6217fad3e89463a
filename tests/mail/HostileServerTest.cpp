// The transport against a scripted server that misbehaves on purpose (tests/mail/hostile_smtp.py).
#include "FakeCredentialStore.h"
#include "FakeNetwork.h"
#include "FakeUserIdentity.h"
#include "LoopScheduler.h"
#include "MemoryPreferencesStore.h"
#include "RecordingAlerts.h"
#include "RecordingLog.h"
#include "RecordingScriptRunner.h"
#include "ScriptedDialogs.h"
#include "ServerProcess.h"
#include "TemporaryFolder.h"
#include "mail/CurlSmtpTransport.h"
#include "mail/MailFailure.h"
#include "mail/MailNotifier.h"
#include "store/RegisteredDefaults.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace testing_support;
using Kind = mail::SmtpOutcome::Kind;
using Reason = mail::SmtpOutcome::Reason;
using Clock = std::chrono::steady_clock;

// Runs the scripted server as a child process for the lifetime of the object, in the one kind of
// misbehaviour that the mode names. The two sides meet in files: the script's port is read from
// one, its record of commands from the other. Both are named after the mode, so servers of
// different modes can share a folder.
class HostileServer {
public:
    HostileServer(const TemporaryFolder& folder, const std::string& mode)
        : portFile_(folder / (mode + ".port")), log_(folder / (mode + ".log")),
          process_({"/usr/bin/python3", DORVANE_SOURCE_DIR "/tests/mail/hostile_smtp.py", "--port-file",
                    portFile_.string(), "--log", log_.string(), "--mode", mode, "--lifetime", "60"}) {
        // The constructor returns only when the port is known. Until the file exists and holds a
        // number the extraction fails, the check yields false, and it is tried again for up to ten
        // seconds.
        const bool listening = process_.start(
            [&] {
                std::ifstream in(portFile_);
                return static_cast<bool>(in >> port_);
            },
            std::chrono::seconds(10));
        // A constructor has no result to report with, and going on would let the test talk to port
        // 0.
        if (!listening)
            throw std::runtime_error("the hostile SMTP server did not start");
    }
    int port() const { return port_; }
    // The commands it read, one a line.
    std::string commands() const {
        // Read anew at each call, so ask after the conversation is over.
        std::ifstream in(log_);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    // These must stay declared before the process: members are initialised in this order, and the
    // process arguments are built from both paths.
    std::filesystem::path portFile_, log_;
    ServerProcess process_;
    int port_ = 0;
};

// A plain request without encryption or login, to which a test adds what it needs. The message is
// complete as it stands, with an empty line between headers and text and CR LF at the line ends.
mail::SmtpRequest requestTo(int port, double timeoutSeconds) {
    mail::SmtpRequest request;
    request.host = "127.0.0.1";
    request.port = port;
    request.useSSL = false;
    request.from = "dorvane@example.org";
    request.to = "ada@example.org";
    request.message = "From: dorvane@example.org\r\nTo: ada@example.org\r\nSubject: hostile\r\n\r\nTea\r\n";
    request.timeoutSeconds = timeoutSeconds;
    request.keepTranscript = true;
    return request;
}

struct Timed {
    mail::SmtpOutcome outcome;
    double seconds = 0;
};

// Calls the transport's conversation directly, with no notifier or loop, and blocks until it is
// over. The abort flag stays false throughout, so the end comes from the server, the time-out or
// the transport's own limits. The steady clock keeps a change of the system time out of the
// measurement.
Timed converse(const mail::SmtpRequest& request) {
    const std::atomic<bool> abort{false};
    const auto start = Clock::now();
    Timed timed{mail::CurlSmtpTransport::converse(request, abort), 0};
    timed.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return timed;
}

// A stall after the message ends at the time-out: the connection is dropped, not held for an answer to
// QUIT (which would cost a second time-out).
TEST(HostileSmtp, AStallAfterTheMessageEndsAtTheTimeOutWithoutAQuitWait) {
    TemporaryFolder folder;
    HostileServer server(folder, "stall-after-data");
    const auto [outcome, seconds] = converse(requestTo(server.port(), 3));
    EXPECT_EQ(outcome.kind, Kind::timedOut);
    EXPECT_EQ(outcome.reason, Reason::timedOut);
    EXPECT_EQ(outcome.step, "the message");
    // With a time-out of 3 seconds, a second wait for QUIT would bring the total to about 6, so
    // 4.5 tells the two apart and leaves room for a slow machine.
    EXPECT_LT(seconds, 4.5) << "within the time-out, and no wait for QUIT";

    // The last value is the time-out again, which the panel repeats as "3 seconds".
    const auto report = mail::describeFailure(outcome, {"127.0.0.1", server.port(), false, "", "", 3});
    EXPECT_NE(report.panel.find("did not answer for 3 seconds after the message was sent"), std::string::npos)
        << report.panel;
}

// A message already accepted is not held up by a server that never answers QUIT.
TEST(HostileSmtp, AQuitThatIsNeverAnsweredDoesNotHoldAnAcceptedMessage) {
    TemporaryFolder folder;
    HostileServer server(folder, "stall-quit");
    const auto [outcome, seconds] = converse(requestTo(server.port(), 10));
    EXPECT_EQ(outcome.kind, Kind::sent) << outcome.libraryError;
    EXPECT_LT(seconds, 6) << "the QUIT wait is cut short, well before the time-out";
    // QUIT did reach the server, so the short time comes from a wait that was cut and not from
    // leaving the command out.
    EXPECT_NE(server.commands().find("QUIT"), std::string::npos);
}

TEST(HostileSmtp, RepliesWithoutEndOrOfGiantSizeAreCut) {
    // Shared by both servers below; their modes differ, and so do their file names.
    TemporaryFolder folder;
    {
        HostileServer server(folder, "endless-ehlo");
        const auto [outcome, seconds] = converse(requestTo(server.port(), 20));
        EXPECT_EQ(outcome.kind, Kind::notSent);
        EXPECT_EQ(outcome.reason, Reason::badReply);
        EXPECT_LT(seconds, 15) << "ended by its size, not by the time-out";
        const auto report = mail::describeFailure(outcome, {"127.0.0.1", server.port(), false, "", "", 20});
        EXPECT_EQ(report.panel.find("220 hostile.test"), std::string::npos) << "not the greeting";
        EXPECT_NE(report.panel.find("went on without end"), std::string::npos) << report.panel;
    }
    {
        HostileServer server(folder, "giant-refusal");
        const auto [outcome, seconds] = converse(requestTo(server.port(), 20));
        EXPECT_EQ(outcome.reason, Reason::recipientRefused);
        // The refusal is kept, but only its first part: at most 8192 bytes.
        EXPECT_LE(outcome.reply.size(), 8u * 1024u);
        const auto report =
            mail::describeFailure(outcome, {"127.0.0.1", server.port(), false, "", "ada@example.org", 20});
        EXPECT_TRUE(report.panel.starts_with("Error Sending Mail Message: Message not sent: the mail server "
                                             "refused the recipient address \"ada@example.org\".\n\nThe "
                                             "server answered:\n550-5.1.1 yyy"))
            << report.panel;
        // The report shortens the reply a second time. Up to 8192 bytes may be kept, yet the panel
        // stays below 1500 and the log text below 1000, on a single line.
        EXPECT_LT(report.panel.size(), 1500u);
        EXPECT_LT(report.log.size(), 1000u);
        EXPECT_EQ(report.log.find('\n'), std::string::npos);
    }
}

// STARTTLS offered, then refused: nothing goes in the clear, and the panel says so.
TEST(HostileSmtp, ARefusedStartTlsSendsNothingInTheClear) {
    TemporaryFolder folder;
    HostileServer server(folder, "starttls-refused");
    auto request = requestTo(server.port(), 5);
    // Encryption is asked for and a login is supplied, so there is something that could be sent in
    // the clear if the refusal were ignored.
    request.useSSL = true;
    request.mechanism = mail::Mechanism::plain;
    request.username = "ada";
    request.password = "secret";
    const auto [outcome, seconds] = converse(request);
    EXPECT_EQ(outcome.kind, Kind::notSent);
    EXPECT_EQ(outcome.reason, Reason::noEncryption);
    // The server's own record is what counts here: neither a login nor the start of a message may
    // have reached it.
    const std::string commands = server.commands();
    EXPECT_EQ(commands.find("AUTH"), std::string::npos) << commands;
    EXPECT_EQ(commands.find("MAIL"), std::string::npos) << commands;
    const auto report = mail::describeFailure(outcome, {"127.0.0.1", server.port(), false, "", "", 5});
    EXPECT_NE(report.panel.find("offers no encryption (STARTTLS)"), std::string::npos) << report.panel;
}

} // namespace
