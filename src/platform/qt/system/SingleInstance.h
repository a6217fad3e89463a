#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <functional>

namespace platform {

// One Dorvane per user session. The first instance listens on a socket only its user can reach; a later
// one hands over its request (come forward, open these files) and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QStringList& filesToOpen)>;

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);

    // The default socket: $XDG_RUNTIME_DIR/dorvane.socket, else a per-user name in the temp folder.
    static QString defaultSocketPath();

    // True when another instance took the request; false when this one is now the instance (it listens
    // and calls the handler for later requests).
    bool handOver(const QStringList& filesToOpen, int timeoutMs = 2000);
    bool listen(Handler handler);

private:
    void readRequest(class QLocalSocket* socket);

    QString socketPath_;
    QLocalServer server_;
    Handler handler_;
};

} // namespace platform
