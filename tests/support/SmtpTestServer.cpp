#include "SmtpTestServer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

pid_t spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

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

int runProgram(const std::vector<std::string>& argv) {
    const pid_t pid = spawn(argv);
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TestCertificate TestCertificate::make(const std::filesystem::path& folder) {
    TestCertificate made{folder / "server.crt", folder / "server.key"};
    const int status = runProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                   "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                                   "-keyout", made.key.string(), "-out", made.certificate.string()});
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
    pid_ = spawn(argv);
    if (pid_ < 0)
        throw std::runtime_error("cannot start the test SMTP server");
    for (int i = 0; i < 200 && port_ == 0; ++i) { // up to 10 s
        std::ifstream in(portFile);
        if (!(in >> port_))
            port_ = 0;
        int status = 0;
        if (port_ == 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the test SMTP server ended at start");
        }
        if (port_ == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (port_ == 0)
        throw std::runtime_error("the test SMTP server did not listen");
}

SmtpTestServer::~SmtpTestServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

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
