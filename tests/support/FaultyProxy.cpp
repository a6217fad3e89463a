/*
 * Sits between an HTTP client and a loopback server and spoils chosen exchanges. One thread
 * accepts connections and hands each to a detached thread running serve(), which reads a whole
 * request, asks the rule what to do and then forwards, alters or drops it. The mutex guards the
 * rule, the method log and the count of running connections; the destructor relies on that count
 * to outlive the detached threads.
 */
#include "FaultyProxy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace testing_support {

namespace {

// send() may take only part of the data, so it is repeated from where it stopped. MSG_NOSIGNAL
// turns a connection closed by the peer into a failed call; otherwise SIGPIPE would end the test
// process.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A whole request: its head, then as many bytes as Content-Length says.
bool readRequest(int fd, std::string& head, std::string& body) {
    std::string data;
    char buffer[65536];
    std::size_t end = std::string::npos;
    // The blank line may arrive split over two reads, so the search covers everything received so
    // far.
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    // The head keeps the line break of its last header, since closing() expects one after every
    // line. Whatever was received past the blank line is already body.
    head = data.substr(0, end + 2);
    body = data.substr(end + 4);
    std::size_t length = 0;
    // Header names are case-insensitive. The lowered copy has the same length, so a position found
    // in it fits the head too; 17 is the length of the searched text, line break and colon
    // included. Without the header the length stays 0 and no more is read.
    std::string lowerHead = head;
    for (char& c : lowerHead)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const auto at = lowerHead.find("\r\ncontent-length:"); at != std::string::npos)
        length = std::stoul(head.substr(at + 17));
    while (body.size() < length) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// The head with its Connection header replaced by "close": one request per upstream connection; and
// its Content-Length by length when given.
std::string closing(const std::string& head, std::optional<std::size_t> length = std::nullopt) {
    std::string out;
    std::size_t pos = 0;
    while (pos < head.size()) {
        const auto eol = head.find("\r\n", pos);
        const std::string line = head.substr(pos, eol - pos);
        pos = eol + 2;
        // "Content-Length: 12" gives "content-length:". A line without a colon gives an empty
        // name, as npos + 1 wraps to 0, and so is kept.
        std::string lower = line.substr(0, line.find(':') + 1);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != "connection:" && (!length || lower != "content-length:"))
            out += line + "\r\n";
    }
    if (length)
        out += "Content-Length: " + std::to_string(*length) + "\r\n";
    return out + "Connection: close\r\n\r\n";
}

int connectTo(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

FaultyProxy::FaultyProxy(int targetPort) : target_(targetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Unbound, listen() would pick a port on every interface, not the loopback.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::system_error(errno, std::generic_category(), "FaultyProxy: bind to 127.0.0.1");
    // The bind left the port at 0, so the system chose a free one; it is read back here for url()
    // and port().
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    ::listen(listener_, 64);
    acceptor_ = std::thread([this] {
        while (!stopping_) {
            // The wait is limited to 50 ms so that the loop notices stopping_ even when no client
            // ever connects.
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            {
                // Counted before the thread exists: once the acceptor is joined, the destructor
                // sees every connection, even one whose thread has not yet run.
                std::lock_guard lock(mutex_);
                ++active_;
            }
            std::thread([this, client] {
                serve(client);
                // Notifying with the mutex held keeps the destructor from seeing zero and
                // destroying done_ while notify_all() is still using it.
                std::lock_guard lock(mutex_);
                --active_;
                done_.notify_all();
            }).detach();
        }
    });
}

FaultyProxy::~FaultyProxy() {
    // The order matters: stopping_ releases the acceptor and stalled connections, the join ensures
    // that active_ can no longer rise, and only then does waiting for zero mean that no thread
    // uses this object.
    stopping_ = true;
    acceptor_.join();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return active_ == 0; });
    ::close(listener_);
}

void FaultyProxy::setRule(Rule rule) {
    std::lock_guard lock(mutex_);
    rule_ = std::move(rule);
}

std::string FaultyProxy::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> FaultyProxy::methods() const {
    std::lock_guard lock(mutex_);
    return methods_;
}

void FaultyProxy::clearMethods() {
    std::lock_guard lock(mutex_);
    methods_.clear();
}

void FaultyProxy::serve(int client) {
    // Limits each single read to ten seconds, so a silent peer cannot hold its thread, and with it
    // the destructor, forever.
    timeval wait{10, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string head, body;
    if (!readRequest(client, head, body)) {
        ::close(client);
        return;
    }
    const auto space = head.find(' ');
    const std::string method = head.substr(0, space);
    // For "PUT /a/b HTTP/1.1" the spaces are at 3 and 8, so the path is the 4 characters from
    // position 4.
    const std::string path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
    Fault fault;
    {
        // The rule runs with the mutex held, so it must not call setRule(), methods() or
        // clearMethods(), which would lock it again. Without a rule the fault stays none and the
        // request is passed on.
        std::lock_guard lock(mutex_);
        methods_.push_back(method);
        if (rule_)
            fault = rule_(method, path);
    }
    if (fault.kind == Fault::Kind::answer) {
        // An empty extra header must add no line at all, because a blank one would end the head
        // early.
        const std::string text = "HTTP/1.1 " + std::to_string(fault.status) +
                                 " Fault\r\nContent-Length: " + std::to_string(fault.body.size()) + "\r\n" +
                                 (fault.header.empty() ? "" : fault.header + "\r\n") +
                                 "Connection: close\r\n\r\n" + fault.body;
        sendAll(client, text.data(), text.size());
    } else if (fault.kind == Fault::Kind::stall) {
        while (!stopping_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else if (fault.kind != Fault::Kind::refuse) {
        const int upstream = connectTo(target_);
        if (upstream >= 0) {
            ::setsockopt(upstream, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            const bool cut = fault.kind == Fault::Kind::cutBody;
            // A body of 5 bytes goes out as 2 with Content-Length: 2, so the server sees a
            // complete request and does not wait for the rest.
            const std::string request =
                cut ? closing(head, body.size() / 2) + body.substr(0, body.size() / 2) : closing(head) + body;
            std::string answer;
            if (sendAll(upstream, request.data(), request.size())) {
                char buffer[65536];
                // The answer's end is recognised by the server closing the connection, which is
                // why closing() asks for that.
                for (ssize_t n; (n = ::recv(upstream, buffer, sizeof buffer, 0)) > 0;)
                    answer.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(upstream);
            // Half is counted over head and body together, so with a short body the cut may fall
            // inside the head.
            if (fault.kind == Fault::Kind::cutAnswer)
                answer.resize(answer.size() / 2);
            else if (cut)
                answer.clear();
            sendAll(client, answer.data(), answer.size());
        }
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
}

} // namespace testing_support
