/*
 * Runs a real WebDAV server of one of four kinds on a loopback port, serving a folder of its own
 * behind one user and password. The constructor lays out the folders, writes the configuration
 * that Apache and nginx need, then builds the process from command() and starts it. The port is
 * picked once, so stop() followed by start() brings the same server back at the same url() with
 * its files still in place.
 */
#include "DavTestServer.h"

#include <chrono>
#include <fstream>
#include <openssl/evp.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr const char* kModules = "/usr/lib/apache2/modules";

// Apache's "{SHA}" password form: base64 of the SHA-1.
std::string shaPassword(const std::string& password) {
    // A SHA-1 is 20 bytes, which base64 turns into 28 characters; EVP_EncodeBlock adds a
    // terminating NUL, so the buffer can be read as a C string.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(password.data(), password.size(), digest, &length, EVP_sha1(), nullptr);
    unsigned char encoded[64] = {};
    EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return "{SHA}" + std::string(reinterpret_cast<char*>(encoded));
}

// The stream is a temporary, closed at the end of the statement, so the text has left its buffer
// before a server is started on it.
void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

} // namespace

// The name is also the server's subfolder, so servers of different kinds can be given the same
// parent folder.
const char* DavTestServer::name(Kind kind) {
    switch (kind) {
    case Kind::apache:
        return "Apache";
    case Kind::sabre:
        return "SabreDAV";
    case Kind::rclone:
        return "rclone";
    case Kind::nginx:
        return "nginx";
    }
    return "";
}

// A certificate counts only for Apache; with the other kinds tls_ stays false and url() gives
// plain http.
DavTestServer::DavTestServer(Kind kind, const std::filesystem::path& folder, std::string user,
                             std::string password, const TestCertificate* certificate)
    : kind_(kind), folder_(folder / name(kind)), root_(folder_ / "root"), user_(std::move(user)),
      password_(std::move(password)), port_(freeLoopbackPort()), tls_(certificate && kind == Kind::apache) {
    // Creating root makes folder_ too, which has to exist before any configuration is written into
    // it.
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(folder_ / "locks");
    if (kind_ == Kind::apache) {
        const std::string f = folder_.string();
        write(folder_ / "htpasswd", user_ + ":" + shaPassword(password_) + "\n");
        // The pid file, error log and mutexes all go under folder_, so nothing is written to the
        // system's own Apache folders.
        std::string conf = "ServerRoot \"" + f +
                           "\"\nServerName 127.0.0.1\nListen 127.0.0.1:" + std::to_string(port_) +
                           "\nPidFile " + f + "/httpd.pid\nErrorLog " + f +
                           "/error.log\nLogLevel warn\nMutex file:" + f + " default\n";
        for (const char* m : {"mpm_event", "authz_core", "authz_user", "authn_core", "authn_file",
                              "auth_basic", "dav", "dav_fs"})
            conf += std::string("LoadModule ") + m + "_module " + kModules + "/mod_" + m + ".so\n";
        if (tls_)
            conf += std::string("LoadModule ssl_module ") + kModules +
                    "/mod_ssl.so\nSSLEngine on\nSSLCertificateFile " + certificate->certificate.string() +
                    "\nSSLCertificateKeyFile " + certificate->key.string() + "\n";
        // Two processes of eight threads give the 16 workers.
        conf += "StartServers 1\nServerLimit 2\nThreadsPerChild 8\nMaxRequestWorkers 16\n";
        if (geteuid() == 0) {
            // Apache will not serve as root: its workers run as nobody, who must reach the folders.
            conf += "User nobody\nGroup nogroup\n";
            // Adds the right to pass through, not to list, on each folder from folder_ upwards,
            // stopping short of the temporary folder or at the file system's root. For
            // /tmp/run/Apache that is Apache and run, but not /tmp.
            for (auto p = folder_; p != p.parent_path() && p != std::filesystem::temp_directory_path();
                 p = p.parent_path())
                std::filesystem::permissions(p, std::filesystem::perms::others_exec,
                                             std::filesystem::perm_options::add);
            // The workers write here, uploads in root and the lock database in locks. If the owner
            // can't be changed, both are opened to everyone instead.
            for (const auto& p : {root_, folder_ / "locks"})
                if (chown(p.c_str(), 65534, 65534) != 0)
                    std::filesystem::permissions(p, std::filesystem::perms::all);
        }
        conf += "DAVLockDB " + f + "/locks/davlock\nDocumentRoot " + root_.string() + "\n<Directory " +
                root_.string() +
                ">\n  Dav On\n  AuthType Basic\n  AuthName \"Dorvane test\"\n  AuthUserFile " + f +
                "/htpasswd\n  Require valid-user\n</Directory>\n";
        write(folder_ / "httpd.conf", conf);
    }
    if (kind_ == Kind::nginx) {
        const std::string f = folder_.string();
        std::filesystem::create_directories(folder_ / "tmp");
        write(folder_ / "htpasswd", user_ + ":" + shaPassword(password_) + "\n");
        // As root its workers would be nobody's: the test's own user serves its own folder.
        std::string conf = "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n";
        if (geteuid() == 0)
            conf += "user root root;\n";
        conf += "worker_processes 1;\nerror_log " + f + "/error.log warn;\npid " + f +
                "/nginx.pid;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n";
        // All five kinds of temporary file share the one tmp folder, in place of the paths built
        // into nginx.
        for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf += std::string("  ") + t + "_temp_path " + f + "/tmp;\n";
        conf += "  dav_ext_lock_zone zone=dorvane:1m;\n  server {\n    listen 127.0.0.1:" +
                std::to_string(port_) + ";\n    root " + root_.string() +
                ";\n    client_max_body_size 64m;\n    location / {\n"
                "      auth_basic \"Dorvane test\";\n      auth_basic_user_file " +
                f +
                "/htpasswd;\n      dav_methods PUT DELETE MKCOL COPY MOVE;\n"
                "      dav_ext_methods PROPFIND OPTIONS LOCK UNLOCK;\n      dav_ext_lock zone=dorvane;\n"
                "      create_full_put_path on;\n      dav_access user:rw;\n    }\n  }\n}\n";
        write(folder_ / "nginx.conf", conf);
    }
    // The variables are set for every kind, but SabreDAV's command line carries no folder, user or
    // password, so this is how they are handed over. The others have theirs from a configuration
    // file or from arguments.
    process_ = std::make_unique<ServerProcess>(
        command(),
        std::vector<std::string>{"DAV_ROOT=" + root_.string(),
                                 "DAV_LOCKS=" + (folder_ / "locks" / "sabre").string(), "DAV_USER=" + user_,
                                 "DAV_PASSWORD=" + password_},
        folder_ / "server.log");
    start();
}

DavTestServer::~DavTestServer() {
    stop();
}

// The path is appended as it stands, so it must begin with a slash.
std::string DavTestServer::url(const std::string& path) const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

// Apache and nginx are told to stay in the foreground: if they detached, the process started here
// would end and stop() would have nothing to act on.
std::vector<std::string> DavTestServer::command() const {
    const std::string address = "127.0.0.1:" + std::to_string(port_);
    switch (kind_) {
    case Kind::apache:
        return {"/usr/sbin/apache2", "-f", (folder_ / "httpd.conf").string(), "-DFOREGROUND"};
    case Kind::sabre:
        return {"/usr/bin/php", "-S", address, DORVANE_SOURCE_DIR "/tests/sync/sabredav_server.php"};
    case Kind::nginx:
        return {"/usr/sbin/nginx", "-p", folder_.string(), "-c", (folder_ / "nginx.conf").string(), "-g",
                "daemon off;"};
    case Kind::rclone:
        // A directory cache time of zero lets files that a test puts straight into root show at
        // once. The config and cache paths keep the user's own rclone settings out of it.
        return {"/usr/bin/rclone",  "serve",
                "webdav",           root_.string(),
                "--addr",           address,
                "--user",           user_,
                "--pass",           password_,
                "--config",         (folder_ / "rclone.conf").string(),
                "--cache-dir",      (folder_ / "cache").string(),
                "--dir-cache-time", "0s",
                "--poll-interval",  "0"};
    }
    return {};
}

// Needs only process_ and port_, so it serves for the first start and for a restart after stop().
bool DavTestServer::start() {
    return process_->start(port_);
}

// Does nothing when the server is already down, so the destructor may follow an explicit stop().
// Otherwise it waits up to 200 times 25 ms, five seconds, for the port to fall silent, since a
// restart has to bind the same one.
void DavTestServer::stop() {
    if (!process_->running())
        return;
    process_->stop();
    // Apache's workers may hold the port a moment longer.
    for (int i = 0; i < 200 && acceptsConnections(port_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

} // namespace testing_support
