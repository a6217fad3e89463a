// A desktop notification server for the tests, on the session bus the test gives it: prints every
// notification it is asked to show and every withdrawal, and can press one of a notification's buttons.
//   notify-server [--press KEY]   prints "serving", then "notify ID URGENCY ACTIONS SUMMARY" lines (ACTIONS
//                                 comma-separated keys), "pressed ID KEY" and "closed ID"
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Flushes after each line because stdout is fully buffered when it is a pipe; a test waiting for a
// line would otherwise not see it in time.
void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Server(QString press) : press_(std::move(press)) {}

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    // Qt sends the return value as the first output argument and the reference parameters after
    // it, so one call yields four strings.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("Dorvane tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notify-server");
    }
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&,
                const QStringList& actions, const QVariantMap& hints, int) {
        // Ids start at 1. The caller's replaces-id is ignored, so every call gets a new id.
        const uint id = ++last_;
        QStringList keys;
        // Actions alternate between key and label, so every second element is taken. The bound i +
        // 1 skips a last key that has no label: {"a", "A", "b"} gives just "a".
        for (int i = 0; i + 1 < actions.size(); i += 2)
            keys << actions[i];
        say(QStringLiteral("notify %1 %2 %3 %4")
                .arg(id)
                .arg(hints.value(QStringLiteral("urgency"), 1).toInt())
                .arg(keys.join(QLatin1Char(',')), summary));
        // The press waits 300 ms in the event loop, so the reply with the id goes out first and
        // the caller can match the signal to its notification.
        if (!press_.isEmpty() && keys.contains(press_))
            QTimer::singleShot(300, this, [this, id] {
                QDBusMessage signal =
                    QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
                signal << id << press_;
                QDBusConnection::sessionBus().send(signal);
                say(QStringLiteral("pressed %1 %2").arg(id).arg(press_));
            });
        return id;
    }
    void CloseNotification(uint id) {
        say(QStringLiteral("closed %1").arg(id));
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
        // The cast keeps the argument unsigned on the wire; a bare 3 would be sent as a signed
        // integer and change the signal's signature.
        signal << id << uint(3);
        QDBusConnection::sessionBus().send(signal);
    }

private:
    QString press_;
    uint last_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const QString press = args.size() == 3 && args[1] == QStringLiteral("--press") ? args[2] : QString();
    Server server(press);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is exported before the name is claimed, so a client that sees the name appear
    // also finds the object.
    if (!bus.registerObject(kPath, &server, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(kInterface)) {
        std::fprintf(stderr, "notify-server: cannot own %s\n", qPrintable(kInterface));
        return 1;
    }
    // Printed after both registrations succeeded, so a test can wait for this line before it sends
    // anything.
    say(QStringLiteral("serving"));
    return application.exec();
}

#include "NotifyServer.moc"
