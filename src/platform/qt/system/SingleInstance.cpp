#include "platform/qt/system/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace platform {

namespace {
// A request is a few lines: "activate", then one "open <absolute path>" per file.
constexpr qint64 kMaxRequestBytes = 64 * 1024;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

QString SingleInstance::defaultSocketPath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/dorvane.socket");
    return QDir::tempPath() + QStringLiteral("/dorvane-%1.socket").arg(getuid());
}

bool SingleInstance::handOver(const QStringList& filesToOpen, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray request = "activate\n";
    for (const QString& file : filesToOpen)
        request += "open " + QFileInfo(file).absoluteFilePath().toUtf8() + '\n';
    socket.write(request);
    socket.flush();
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(Handler handler) {
    handler_ = std::move(handler);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath_)) {
        // A socket left by an instance that died: nobody answered handOver(), so it is safe to replace.
        QLocalServer::removeServer(socketPath_);
        if (!server_.listen(socketPath_))
            return false;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                readRequest(socket);
                socket->deleteLater();
            });
        }
    });
    return true;
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    const QByteArray request = socket->read(kMaxRequestBytes);
    QStringList files;
    for (const QByteArray& line : request.split('\n')) {
        if (line.startsWith("open /"))
            files << QString::fromUtf8(line.mid(5));
    }
    if (handler_)
        handler_(files);
}

} // namespace platform
