#pragma once

#include "ServerProcess.h"
#include "SmtpTestServer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A real MTA for the mail tests: Exim (exim4-daemon-light) on 127.0.0.1 and ::1, run from a folder of the
// test's with a configuration of its own, on two ports of its own choosing: one that offers STARTTLS,
// one with TLS on connect. It offers AUTH PLAIN and CRAM-MD5 for one account, takes mail only after a
// login, refuses the local part "refused", and keeps what it accepts in its queue (nothing is delivered
// anywhere), where messages() reads it.
class EximTestServer {
public:
    struct Options {
        std::string user = "ada";
        std::string password;
    };
    struct Message {
        std::string sender;                  // the envelope's, without angle brackets
        std::vector<std::string> recipients; // the envelope's
        std::string authenticatedAs;         // empty: no login
        bool tls = false;
        std::string headers;                               // as received, one per line
        std::string body;                                  // as received, CRLF turned to LF
        std::string header(const std::string& name) const; // the first of that name, unfolded
    };

    // Throws when Exim is missing or does not start.
    EximTestServer(const std::filesystem::path& folder, Options options, const TestCertificate& certificate);
    ~EximTestServer();
    EximTestServer(const EximTestServer&) = delete;
    EximTestServer& operator=(const EximTestServer&) = delete;

    int startTlsPort() const { return startTlsPort_; }
    int tlsOnConnectPort() const { return tlsOnConnectPort_; }
    std::vector<Message> messages() const;
    // The server's main log, for a test's failure message.
    std::string log() const;

private:
    std::filesystem::path folder_;
    int startTlsPort_ = 0;
    int tlsOnConnectPort_ = 0;
    std::unique_ptr<ServerProcess> process_;
};

} // namespace testing_support
