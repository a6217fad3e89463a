#pragma once

#include "ServerProcess.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A self-signed certificate for 127.0.0.1 and localhost, made with openssl in a folder of the test's.
struct TestCertificate {
    std::filesystem::path certificate;
    std::filesystem::path key;

    // names: the subjectAltName entries.
    static TestCertificate make(const std::filesystem::path& folder,
                                const std::string& names = "IP:127.0.0.1,DNS:localhost");
};

struct SmtpServerOptions {
    std::string tls = "none";            // "none", "starttls" (required) or "implicit"
    std::string auth = "PLAIN,CRAM-MD5"; // mechanisms offered; empty: none
    std::string user = "ada";
    std::string password;
    std::string refuseRecipient;
    bool refuseData = false;
    bool stallData = false;
    bool noGreeting = false;
    double lifetimeSeconds = 60; // it ends by itself after this
};

// One message the server accepted, as "key" -> value ("headers.Subject", "texts.0.text", "tls", ...).
using SpooledMessage = std::map<std::string, std::string>;

// tests/mail/smtp_server.py (aiosmtpd) on 127.0.0.1, on a port of its own choosing; stopped with the object.
class SmtpTestServer {
public:
    SmtpTestServer(const std::filesystem::path& folder, SmtpServerOptions options,
                   const TestCertificate* certificate = nullptr);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int port() const { return port_; }
    std::vector<SpooledMessage> messages() const;

private:
    int port_ = 0;
    std::filesystem::path spool_;
    std::unique_ptr<ServerProcess> process_;
};

} // namespace testing_support
