/*
 * Keeps one running instance per folder through a lock on a file, and passes a later start's files
 * to that instance over a Unix socket. A start calls claim(), which alternates between trying the
 * lock and handing its request over until one succeeds or time runs out. The holder of the lock
 * then calls listen(), which clears the socket path and so relies on the lock being held. From
 * there the event loop drives accepting and reading, with one Client gathering each request until
 * its end frame. The handlers run only after the answer was written, so "ok" means received, not
 * carried out.
 */
#include "platform/qt/system/SingleInstance.h"

#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/system/QtTranslate.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

// A request is a series of frames, each a 4-byte big-endian length and its bytes: "activate", one
// "open:<path>" per file (the path's bytes as the file system has them, newlines and all), at most one
// "import-mac:<path>", then "end".
// The instance answers "ok" once it has taken the whole request.
namespace {

constexpr char kActivate[] = "activate";
constexpr char kOpen[] = "open:";
constexpr char kImportMac[] = "import-mac:";
constexpr char kEnd[] = "end";
constexpr char kOk[] = "ok";

// The length counts the payload alone: "end" becomes the bytes 0, 0, 0, 3 and then the three
// letters, seven in all.
QByteArray frame(const QByteArray& payload) {
    const auto n = static_cast<quint32>(payload.size());
    QByteArray out;
    out.reserve(payload.size() + 4);
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return out + payload;
}

// Takes one whole frame off the front of buffer; false while it is incomplete.
bool takeFrame(QByteArray& buffer, QByteArray& payload) {
    // An incomplete frame leaves the buffer untouched, so the caller can append what arrives next
    // and try again.
    if (buffer.size() < 4)
        return false;
    // Read as unsigned, since a plain char of 128 or more could turn negative and spoil the sum.
    const auto* b = reinterpret_cast<const unsigned char*>(buffer.constData());
    const qint64 n = (qint64(b[0]) << 24) | (qint64(b[1]) << 16) | (qint64(b[2]) << 8) | qint64(b[3]);
    // With 0, 0, 0, 3, 'e', 'n' buffered, 6 - 4 = 2 is less than 3, so the frame has to wait for
    // its last byte.
    if (buffer.size() - 4 < n)
        return false;
    payload = buffer.mid(4, n);
    buffer.remove(0, 4 + n);
    return true;
}

// Used from both ends: the instance checks who connects, and a later start checks who is
// listening. Failing to read the credentials counts as another user.
bool sameUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

// Reads errno, so call it straight after the failed call, before anything else can change it.
QString systemError(const char* what) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

// What one connection has sent so far, kept between readyRead signals because a request may arrive
// in pieces.
struct SingleInstance::Client {
    QLocalSocket* socket = nullptr; // deleted later, never under its own signal
    QByteArray buffer;
    bool activated = false;
    QStringList files;
    QString macImport;
};

SingleInstance::SingleInstance(QString folder, Limits limits, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), limits_(limits) {}

SingleInstance::~SingleInstance() {
    for (auto& client : clients_)
        client->socket->deleteLater();
    // The notifier watches listenFd_, so it goes before the descriptor is closed.
    notifier_.reset();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        QFile::remove(socketPath()); // still ours: we hold the lock
    }
    if (spareFd_ >= 0)
        ::close(spareFd_);
    // The lock goes last: released earlier, a new instance could bind its own socket at the path
    // and have it removed by the lines above.
    if (lockFd_ >= 0)
        ::close(lockFd_); // releases the lock
}

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::lockPath() const {
    return folder_ + QStringLiteral("/dorvane.lock");
}

QString SingleInstance::socketPath() const {
    return folder_ + QStringLiteral("/dorvane.socket");
}

// False has two meanings that claim() tells apart by lockFd_: still negative when the file could
// not be opened, otherwise the lock was not obtained. The descriptor is kept for the next try.
bool SingleInstance::takeLock() {
    if (lockFd_ < 0) {
        lockFd_ = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                         0600);
        if (lockFd_ < 0) {
            error_ = systemError("cannot open the instance lock");
            return false;
        }
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK)
        error_ = systemError("cannot take the instance lock");
    return false;
}

SingleInstance::Claim SingleInstance::claim(const QStringList& filesToOpen, const QString& macImport,
                                            int waitMs) {
    if (folder_.isEmpty()) {
        error_ = QStringLiteral("no runtime folder for the instance lock");
        return Claim::noAnswer;
    }
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        // The lock is tried anew in every round, so if the holder ends while this start is
        // waiting, this start becomes the instance.
        if (takeLock())
            return Claim::instance;
        if (lockFd_ < 0)
            return Claim::noAnswer; // the lock file itself is out of reach
        if (handOver(filesToOpen, macImport, 1000))
            return Claim::handedOver;
        // Checked after the attempts, so even a waitMs of 0 gives one try at the lock and one at
        // handing over.
        if (deadline.hasExpired()) {
            error_ = qtr("Dorvane is running but did not answer");
            return Claim::noAnswer;
        }
        QThread::msleep(100); // the holder is starting, or has just ended
    }
}

// Blocks without needing an event loop. Anything short of a full "ok" frame is false, and claim()
// then sends the whole request again.
bool SingleInstance::handOver(const QStringList& filesToOpen, const QString& macImport, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs) || !sameUser(int(socket.socketDescriptor())))
        return false;
    QByteArray request = frame(kActivate);
    // Made absolute here because the running instance may have another working directory: "a.txt"
    // given in /tmp is sent as "open:/tmp/a.txt".
    for (const QString& file : filesToOpen)
        request += frame(QByteArray(kOpen) + QFile::encodeName(QFileInfo(file).absoluteFilePath()));
    if (!macImport.isEmpty())
        request += frame(QByteArray(kImportMac) + QFile::encodeName(QFileInfo(macImport).absoluteFilePath()));
    request += frame(kEnd);
    if (socket.write(request) != request.size())
        return false;
    // Sending and waiting for the answer share this one allowance; connecting above had its own.
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    QByteArray answer;
    QByteArray payload;
    while (!takeFrame(answer, payload)) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        answer += socket.readAll();
    }
    return payload == kOk;
}

bool SingleInstance::listen(Handler handler) {
    handler_ = std::move(handler);
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating zero: with Linux's 108-byte sun_path, the longest path that
    // passes is 107 bytes.
    if (path.size() >= qsizetype(sizeof address.sun_path)) {
        error_ = QStringLiteral("the socket path is too long");
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Only the lock's holder gets here, so whatever lies at the path is a dead instance's.
    ::unlink(path.constData());
    // Non-blocking, because acceptAll() keeps accepting until the queue is empty and would
    // otherwise hang on the last call.
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) {
        error_ = systemError("cannot make the instance socket");
        return false;
    }
    // bind creates the socket file under this mask, so it is closed to other users from its first
    // moment. The mask belongs to the whole process and is put back at once.
    const mode_t mask = ::umask(0077);
    const int bound = ::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(mask);
    if (bound != 0 || ::listen(listenFd_, 16) != 0) {
        error_ = systemError("cannot listen on the instance socket");
        ::close(listenFd_);
        // Back to -1 so that the destructor doesn't close the number again, when it might belong
        // to another file.
        listenFd_ = -1;
        return false;
    }
    // Held only to be given up in acceptAll() when descriptors run out.
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    notifier_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this,
            [this] { guarded("the single-instance socket", [this] { acceptAll(); }); });
    return true;
}

void SingleInstance::acceptAll() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            acceptOne(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
            // Out of descriptors: turn the waiting client away instead of spinning on it (or, as a
            // QLocalServer would, closing the listener and deleting the socket).
            // The kernel says EMFILE before it looks at the queue, so only this accept tells whether
            // anyone is left: stop when nobody is.
            ::close(spareFd_);
            const int refused = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            // Saved because the close and open below can overwrite errno.
            const int acceptError = errno;
            if (refused >= 0)
                ::close(refused);
            // If this fails, spareFd_ is negative and the next shortage takes the pausing branch
            // below.
            spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (refused >= 0 || acceptError == EINTR || acceptError == ECONNABORTED)
                continue;
            return;
        }
        if (errno == EMFILE || errno == ENFILE) {
            // A waiting connection keeps the descriptor readable, so an enabled notifier would
            // fire over and over.
            notifier_->setEnabled(false); // no spare either: look again in a moment
            QTimer::singleShot(100, this, [this] {
                if (notifier_)
                    notifier_->setEnabled(true);
            });
        }
        return; // EAGAIN: nobody else waiting
    }
}

// Takes over fd: it is either closed here or owned by the new socket.
void SingleInstance::acceptOne(int fd) {
    if (!sameUser(fd) || int(clients_.size()) >= limits_.clients) {
        ::close(fd);
        return;
    }
    auto client = std::make_unique<Client>();
    client->socket = new QLocalSocket(this);
    if (!client->socket->setSocketDescriptor(fd)) {
        ::close(fd);
        client->socket->deleteLater();
        return;
    }
    QLocalSocket* socket = client->socket;
    // Stays valid while clients_ grows, since the vector moves only the owning pointers. drop()
    // disconnects the signals that use it.
    Client* raw = client.get();
    clients_.push_back(std::move(client));
    connect(socket, &QLocalSocket::readyRead, this,
            [this, raw] { guarded("a request from another start", [this, raw] { readFrom(*raw); }); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    // Limits the whole request, not the pause between pieces. The socket is the timer's context,
    // so the timer ends with it.
    QTimer::singleShot(limits_.requestTimeoutMs, socket, [this, socket] { drop(socket); });
    // Bytes that came before readyRead was connected might raise no further signal.
    if (socket->bytesAvailable() > 0)
        readFrom(*raw);
}

// drop() destroys client, so each path returns after it without touching client again.
void SingleInstance::readFrom(Client& client) {
    QLocalSocket* socket = client.socket;
    client.buffer += socket->readAll();
    if (client.buffer.size() > limits_.requestBytes)
        return drop(socket);
    QByteArray payload;
    while (takeFrame(client.buffer, payload)) {
        if (!client.activated) {
            if (payload != kActivate)
                return drop(socket);
            client.activated = true;
        } else if (payload.startsWith(kOpen)) {
            const QString path = QFile::decodeName(payload.mid(int(std::strlen(kOpen))));
            // A path that is not absolute is skipped and the rest of the request still counts,
            // unlike the import below, where it ends the connection.
            if (path.startsWith(QLatin1Char('/')))
                client.files << path;
        } else if (payload.startsWith(kImportMac)) {
            const QString path = QFile::decodeName(payload.mid(int(std::strlen(kImportMac))));
            if (!client.macImport.isEmpty() || !path.startsWith(QLatin1Char('/')))
                return drop(socket); // one file, named in full, or the request is not ours
            client.macImport = path;
        } else if (payload == kEnd) {
            socket->write(frame(kOk));
            socket->flush();
            // Copied out because the drop below destroys client while the handlers run later.
            const QStringList files = client.files;
            const QString macImport = client.macImport;
            drop(socket);
            // After this call has returned: the handler may ask the user a question in a loop of its own.
            QTimer::singleShot(0, this, [this, files, macImport] {
                // Runs even with no files, as when a later start only activates the instance. The
                // import follows under a guard of its own.
                guarded("a request from another start", [&] {
                    if (handler_)
                        handler_(files);
                });
                guarded("a request from another start", [&] {
                    if (!macImport.isEmpty() && importHandler_)
                        importHandler_(macImport);
                });
            });
            return;
        } else {
            // Any other frame, a second "activate" included, closes the connection without "ok",
            // so the sender's handOver() fails.
            return drop(socket);
        }
    }
}

// May be reached more than once for a socket, from its timeout, its disconnection or readFrom();
// once the client is gone it does nothing.
void SingleInstance::drop(QLocalSocket* socket) {
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [socket](const auto& client) { return client->socket == socket; });
    if (it == clients_.end())
        return;
    clients_.erase(it);
    // Comes before disconnectFromServer(), which can emit signals at once, while the readyRead
    // handler still holds a pointer to the erased client.
    socket->disconnect(this);
    socket->disconnectFromServer();
    socket->deleteLater();
}

} // namespace platform
