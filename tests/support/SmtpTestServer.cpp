#include "SmtpTestServer.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace {

std::string unescaped(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace

TestCertificate TestCertificate::make(const std::filesystem::path& folder, const std::string& names) {
    TestCertificate made{folder / "server.crt", folder / "server.key"};
    const int status = runProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                                   "/CN=127.0.0.1", "-addext", "subjectAltName=" + names, "-keyout",
                                   made.key.string(), "-out", made.certificate.string()});
    if (status != 0)
        throw std::runtime_error("openssl could not make the test certificate: status " +
                                 std::to_string(status));
    return made;
}

SmtpTestServer::SmtpTestServer(const std::filesystem::path& folder, SmtpServerOptions o,
                               const TestCertificate* certificate)
    : spool_(folder / "spool") {
    std::filesystem::create_directories(spool_);
    const auto portFile = folder / "port";
    std::filesystem::remove(portFile);
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     DORVANE_SOURCE_DIR "/tests/mail/smtp_server.py",
                                     "--port-file",
                                     portFile.string(),
                                     "--spool",
                                     spool_.string(),
                                     "--tls",
                                     o.tls,
                                     "--auth",
                                     o.auth,
                                     "--user",
                                     o.user,
                                     "--password",
                                     o.password,
                                     "--lifetime",
                                     std::to_string(o.lifetimeSeconds)};
    if (certificate)
        argv.insert(argv.end(),
                    {"--cert", certificate->certificate.string(), "--key", certificate->key.string()});
    if (!o.refuseRecipient.empty())
        argv.insert(argv.end(), {"--refuse-rcpt", o.refuseRecipient});
    if (o.refuseData)
        argv.push_back("--refuse-data");
    if (o.stallData)
        argv.push_back("--stall-data");
    if (o.noGreeting)
        argv.push_back("--no-greeting");
    process_ = std::make_unique<ServerProcess>(std::move(argv));
    const bool listening = process_->start(
        [&] {
            std::ifstream in(portFile);
            if (!(in >> port_))
                port_ = 0;
            return port_ != 0;
        },
        std::chrono::seconds(10));
    if (!listening)
        throw std::runtime_error(process_->running()
                                     ? "the test SMTP server did not listen"
                                     : "the test SMTP server could not start or ended at start");
}

SmtpTestServer::~SmtpTestServer() = default;

std::vector<SpooledMessage> SmtpTestServer::messages() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(spool_))
        if (entry.path().extension() == ".msg")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<SpooledMessage> out;
    for (const auto& file : files) {
        SpooledMessage message;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            const auto tab = line.find('\t');
            if (tab != std::string::npos)
                message[line.substr(0, tab)] = unescaped(line.substr(tab + 1));
        }
        out.push_back(std::move(message));
    }
    return out;
}

} // namespace testing_support
