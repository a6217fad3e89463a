#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QLocalSocket;

namespace platform {

// One Dorvane per user. Whoever holds an exclusive lock in the user's runtime folder is the instance,
// for its whole life; only the holder creates or removes the socket beside it. A later start hands its
// request (come forward, open these files) to the holder and ends, so two copies never save over each
// other's settings or fire the same reminders twice.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QStringList& filesToOpen)>;
    // A request to import the Mac program's preferences file (an absolute path).
    using ImportHandler = std::function<void(const QString& macPreferences)>;

    // What the listener allows a client, so that a careless or hostile one cannot take it down.
    struct Limits {
        int clients = 8;               // connections served at once; more are closed at once
        qint64 requestBytes = 1 << 20; // larger requests are dropped
        int requestTimeoutMs = 5000;   // a client that does not finish in time is dropped
    };

    enum class Claim {
        instance,   // this process holds the lock: it is Dorvane, and must listen()
        handedOver, // the holder took the request: end quietly
        noAnswer,   // someone holds the lock but did not take the request in time: end, never run a copy
    };

    explicit SingleInstance(QString folder, Limits limits, QObject* parent = nullptr);
    explicit SingleInstance(QString folder, QObject* parent = nullptr)
        : SingleInstance(std::move(folder), Limits{}, parent) {}
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR (Qt makes and checks a private one when it is not set).
    static QString defaultFolder();

    // Takes the lock, or hands the request to its holder, trying for up to waitMs while the holder
    // starts (it may hold the lock and not listen yet).
    Claim claim(const QStringList& filesToOpen, int waitMs = 5000) { return claim(filesToOpen, {}, waitMs); }
    // The same, handing over a Mac preferences file to import too (none when empty).
    Claim claim(const QStringList& filesToOpen, const QString& macImport, int waitMs = 5000);
    // As the instance: serves requests on the socket. False when the socket cannot be made.
    bool listen(Handler handler);
    // Receives the import requests; they come after the same request's files.
    void setImportHandler(ImportHandler handler) { importHandler_ = std::move(handler); }

    QString lockPath() const;
    QString socketPath() const;
    // Why the last claim() or listen() did not succeed.
    QString errorString() const { return error_; }

private:
    struct Client;

    bool takeLock();
    bool handOver(const QStringList& filesToOpen, const QString& macImport, int timeoutMs);
    void acceptAll();
    void acceptOne(int fd);
    void readFrom(Client& client);
    void drop(QLocalSocket* socket);

    QString folder_;
    Limits limits_;
    Handler handler_;
    ImportHandler importHandler_;
    QString error_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int spareFd_ = -1; // given up for a moment to turn a client away when no descriptor is left
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<Client>> clients_;
};

} // namespace platform
