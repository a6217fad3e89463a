#pragma once

#include "platform/qt/system/HotKeysBackend.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <map>
#include <set>

namespace platform {

// The org.freedesktop.portal.GlobalShortcuts desktop portal (Wayland). One session binds all four
// shortcuts; it is opened when the first id is asked for and closed when the last is released. A grab
// answers false until the desktop has bound the shortcuts.
class HotKeysPortal : public QObject, public HotKeysBackend, protected QDBusContext {
    Q_OBJECT
public:
    explicit HotKeysPortal(Events events, QDBusConnection connection = QDBusConnection::sessionBus());
    ~HotKeysPortal() override;

    bool grab(int id) override;
    void release(int id) override;
    const char* unavailableReason() const override { return reason_; }

private slots:
    void onResponse(uint response, const QVariantMap& results);
    void onActivated(const QDBusMessage& signal);
    void onSessionClosed(const QVariantMap& details);

private:
    using Done = std::function<void(uint response, const QVariantMap& results)>;
    enum class State { checking, idle, starting, bound };

    void checkVersion();
    void createSession();
    void bindShortcuts();
    void request(const QString& method, QVariantList arguments, QVariantMap options, Done done);
    void listenForResponse(const QString& path, Done done);
    void forgetResponse(const QString& path);
    void giveUp(const char* reason);
    void closeSession();

    Events events_;
    QDBusConnection connection_;
    State state_ = State::checking;
    const char* reason_ = nullptr;
    QString session_;
    std::set<int> wanted_;
    std::map<QString, Done> pending_; // request object path -> what to do with its response
    unsigned tokens_ = 0;
};

} // namespace platform
