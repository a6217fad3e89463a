/*
 * Runs Exim as a child process of the test and reads back what it accepted straight from its spool
 * files. The constructor lays out a folder with spool, log, certificate, key and a generated
 * configuration, then starts the daemon and waits for both ports. After that the disk is the only
 * link: Exim writes the queue and the logs, while messages() and log() read them afresh at each
 * call and keep nothing. The free functions at the top do the file reading, the file modes and the
 * parsing of a queued message's header file.
 */
#include "EximTestServer.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

constexpr const char* kExim = "/usr/sbin/exim4";

// A file that is missing or can't be opened gives an empty string, not an error. The failure
// message in the constructor and log() rely on this, as Exim may not have written those files yet.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Exim drops to its own user to write its queue and log, and reads the key as that user too.
void openToAll(const std::filesystem::path& path, bool folder) {
    using P = std::filesystem::perms;
    // The mode is replaced, not added to: 0777 for a folder, 0644 for a file.
    std::filesystem::permissions(
        path, folder ? P::all : P::owner_read | P::owner_write | P::group_read | P::others_read);
}

// A spool header file (the "-H" of a queued message): its flags, envelope and headers.
EximTestServer::Message parseSpoolHeader(const std::string& text) {
    // The format goes by position, so the reads below must stay in this order. Each getline takes
    // one line of the file, even where its content is dropped.
    EximTestServer::Message m;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // the file's own name
    std::getline(in, line); // the user who received it
    std::getline(in, line);
    // The null sender "<>" gives an empty string, the same as a line without brackets.
    if (line.size() >= 2 && line.front() == '<' && line.back() == '>')
        m.sender = line.substr(1, line.size() - 2);
    std::getline(in, line); // time
    // The loop ends on the first line without a dash, which it has then already read, so the next
    // getline moves on to the recipient count.
    while (std::getline(in, line) && line.starts_with("-")) {
        if (line.starts_with("--auth_id ") || line.starts_with("-auth_id "))
            m.authenticatedAs = line.substr(line.find(' ') + 1);
        if (line.starts_with("-tls_cipher "))
            m.tls = true;
    }
    // line is the non-recipients tree ("XX"); then the count and the recipients, then a blank line.
    std::getline(in, line);
    // Throws when the line isn't a number, so a file of another layout fails the test here and
    // doesn't give a message without recipients.
    const int count = std::stoi(line);
    for (int i = 0; i < count && std::getline(in, line); ++i)
        m.recipients.push_back(line.substr(0, line.find(' ')));
    std::getline(in, line);
    // Headers: a length, a flag character, a space, and that many bytes.
    const std::string rest(std::istreambuf_iterator<char>(in), {});
    // Example: in "011  Subject: a" plus its line feed, digits stops at 3, the flag is the space
    // there, the header starts at 5 and has 11 bytes, and the next entry begins at 16.
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t digits = at;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
            ++digits;
        // Without a length, or without room for the flag and the space after it, there is no
        // further header; stopping here also keeps the index of the flag in range.
        if (digits == at || digits + 2 > rest.size())
            break;
        const std::size_t length = std::stoul(rest.substr(at, digits - at));
        const char flag = rest[digits];
        const std::string header = rest.substr(digits + 2, length);
        // A header with this flag is left out of the result, but its bytes must still be stepped
        // over to reach the next one.
        if (flag != '*') // "*": a header Exim took out
            m.headers += header;
        at = digits + 2 + length;
    }
    return m;
}

} // namespace

// The name must match in case too. The result is empty when there is no such header or it has no
// value.
std::string EximTestServer::Message::header(const std::string& name) const {
    std::istringstream in(headers);
    std::string line, found;
    bool inside = false;
    while (std::getline(in, line)) {
        // Continuation lines are joined on without their first character. They count only while
        // inside the wanted header; those of other headers fall through and match nothing unless
        // they begin with the name.
        if (inside && !line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            found += line.substr(1);
            continue;
        }
        if (inside)
            return found;
        // The length test comes first so that the index of the colon is inside the line.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
            line[name.size()] == ':') {
            inside = true;
            // Skips the colon and one space. For "Subject:" with nothing after it, 7 + 2 is past
            // the 8 characters, so the start is held at 8 and the value is empty; substr would
            // throw at 9.
            found = line.substr(std::min(line.size(), name.size() + 2));
        }
    }
    return found;
}

EximTestServer::EximTestServer(const std::filesystem::path& folder, Options o,
                               const TestCertificate& certificate)
    : folder_(folder / "exim") {
    if (!std::filesystem::exists(kExim))
        throw std::runtime_error("Exim is not installed (exim4-daemon-light; scripts/setup installs it)");
    std::filesystem::create_directories(folder_ / "spool");
    std::filesystem::create_directories(folder_ / "log");
    // copy_file throws when the target exists, so each server needs a folder without an earlier
    // one's "exim" files.
    std::filesystem::copy_file(certificate.certificate, folder_ / "server.crt");
    std::filesystem::copy_file(certificate.key, folder_ / "server.key");
    for (const auto& f : {folder_, folder_ / "spool", folder_ / "log"})
        openToAll(f, true);
    for (const auto& f : {folder_ / "server.crt", folder_ / "server.key"})
        openToAll(f, false);
    // Each folder up to the test's must be passable for Exim's own user.
    for (auto p = folder_.parent_path(); p != folder.parent_path() && !p.empty(); p = p.parent_path())
        std::filesystem::permissions(p, std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);

    startTlsPort_ = freeLoopbackPort();
    // The same free port may be handed out twice, as nothing listens on the first one yet.
    do
        tlsOnConnectPort_ = freeLoopbackPort();
    while (tlsOnConnectPort_ == startTlsPort_);
    const std::string dir = folder_.string();
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before Exim reads it. Exim puts "main" or "panic" in place of %s, which gives the mainlog
    // and paniclog read below. The "<;" makes the semicolon the separator, since IPv6 addresses
    // hold colons. In the ACL the first match decides, so "refused" is turned down even after a
    // login. User and password go into Exim's expansion strings as they are, so they must not hold
    // braces or dollar signs.
    std::ofstream(folder_ / "exim.conf")
        << "primary_hostname = exim.test\n"
        << "spool_directory = " << dir << "/spool\n"
        << "log_file_path = " << dir << "/log/%slog\n"
        << "pid_file_path = " << dir << "/exim.pid\n"
        << "local_interfaces = <; 127.0.0.1 ; ::1\n"
        << "daemon_smtp_ports = " << startTlsPort_ << " : " << tlsOnConnectPort_ << "\n"
        << "tls_on_connect_ports = " << tlsOnConnectPort_ << "\n"
        << "tls_advertise_hosts = *\n"
        << "tls_certificate = " << dir << "/server.crt\n"
        << "tls_privatekey = " << dir
        << "/server.key\n"
        // Nothing is delivered: what was accepted stays in the queue for the test to read.
        << "queue_only = true\n"
        << "auth_advertise_hosts = *\n"
        << "host_lookup =\n"
        << "acl_smtp_rcpt = acl_rcpt\n"
        << "smtputf8_advertise_hosts = *\n"
        << "\nbegin acl\nacl_rcpt:\n"
        << "  deny local_parts = refused\n"
        << "       message = 5.1.1 <$local_part@$domain>: no such user here\n"
        << "  accept authenticated = *\n"
        << "  deny message = 5.7.1 authentication required\n"
        << "\nbegin authenticators\n"
        << "plain:\n  driver = plaintext\n  public_name = PLAIN\n  server_prompts = :\n"
        << "  server_condition = ${if and {{eq{$auth2}{" << o.user << "}}{eq{$auth3}{" << o.password
        << "}}}}\n  server_set_id = $auth2\n"
        << "cram:\n  driver = cram_md5\n  public_name = CRAM-MD5\n"
        << "  server_secret = ${if eq{$auth1}{" << o.user << "}{" << o.password << "}fail}\n"
        << "  server_set_id = $auth1\n";
    openToAll(folder_ / "exim.conf", false);
    // -bdf keeps the daemon in the foreground, so the process started here is the server itself
    // and not a parent that exits at once.
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{kExim, "-C", (folder_ / "exim.conf").string(), "-bdf"},
        std::vector<std::string>{}, folder_ / "log" / "stderr");
    // Both ports must accept, as a test may connect to either as soon as the constructor returns.
    const bool listening = process_->start(
        [&] { return acceptsConnections(startTlsPort_) && acceptsConnections(tlsOnConnectPort_); },
        std::chrono::seconds(15));
    if (!listening)
        throw std::runtime_error("Exim did not start: " + log() + readAll(folder_ / "log" / "stderr") +
                                 readAll(folder_ / "log" / "paniclog"));
}

EximTestServer::~EximTestServer() = default;

std::vector<EximTestServer::Message> EximTestServer::messages() const {
    std::vector<std::filesystem::path> headers;
    const auto input = folder_ / "spool" / "input";
    // Iterating over a missing folder would throw; until Exim has made it, the answer is an empty
    // list.
    if (std::filesystem::exists(input))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(input))
            if (entry.path().string().ends_with("-H"))
                headers.push_back(entry.path());
    // Directory order is unspecified. Exim's message names begin with the time of receipt, so
    // sorting by path gives a stable order close to that of arrival.
    std::sort(headers.begin(), headers.end());
    std::vector<Message> out;
    for (const auto& path : headers) {
        Message m = parseSpoolHeader(readAll(path));
        // The body lies beside the header file under the same name: "X-H" goes with "X-D".
        std::string data = readAll(path.string().substr(0, path.string().size() - 2) + "-D");
        // Without a line feed find gives npos, and npos + 1 is 0, so nothing is erased.
        data.erase(0, data.find('\n') + 1); // the file's own name
        for (std::size_t at; (at = data.find("\r\n")) != std::string::npos;)
            data.erase(at, 1);
        m.body = std::move(data);
        out.push_back(std::move(m));
    }
    return out;
}

std::string EximTestServer::log() const {
    return readAll(folder_ / "log" / "mainlog");
}

} // namespace testing_support
