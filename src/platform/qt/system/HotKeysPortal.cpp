/*
 * Binds the shortcuts over D-Bus in a chain of asynchronous steps: the constructor asks for the
 * portal's version, a good answer allows CreateSession, and the response to that leads to
 * BindShortcuts. grab records the id and starts a session if the state is idle, so callers repeat
 * it until the state is bound. wanted_ holds the ids asked for and decides which activations are
 * passed on, while pending_ keeps the continuation of each outstanding request. A step that fails
 * ends in giveUp, after which reason_ stays set and no grab succeeds.
 */
#include "platform/qt/system/HotKeysPortal.h"

#include "platform/qt/system/QtTranslate.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// One element of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Nothing here reads a shortcut back, but qDBusRegisterMetaType needs both operators to compile.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace platform {

HotKeysPortal::HotKeysPortal(Events events, QDBusConnection connection)
    : events_(std::move(events)), connection_(std::move(connection)) {
    // The element and the list both have to be registered before bindShortcuts marshals them, or
    // QtDBus has no signature for the argument.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (!connection_.isConnected()) {
        giveUp("no session bus");
        return;
    }
    connection_.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                        SLOT(onActivated(QDBusMessage)));
    checkVersion();
}

HotKeysPortal::~HotKeysPortal() {
    closeSession();
}

void HotKeysPortal::checkVersion() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        // The error is tested first; a version that does not convert to a number reads as 0 and
        // counts as no portal.
        if (reply.isError() || reply.value().variant().toUInt() < 1)
            return giveUp("the desktop offers no GlobalShortcuts portal");
        state_ = State::idle;
        // Ids asked for during the check were only remembered, so their session is started here.
        if (!wanted_.empty())
            createSession();
    });
}

bool HotKeysPortal::grab(int id) {
    if (reason_ || !hotKeyInfo(id))
        return false;
    // The shortcuts are bound together, so with a bound session one more id needs no call to the
    // desktop.
    if (state_ == State::bound) {
        wanted_.insert(id);
        return true;
    }
    wanted_.insert(id); // asked for: bind as soon as the portal is ready
    if (state_ == State::idle)
        createSession();
    return false;
}

void HotKeysPortal::release(int id) {
    wanted_.erase(id);
    // While another id is wanted the session stays open, and presses of the released one are
    // filtered out in onActivated.
    if (wanted_.empty() && state_ == State::bound)
        closeSession();
}

void HotKeysPortal::createSession() {
    state_ = State::starting;
    // The counter is shared with request: in the first session this handle gets 1, the
    // CreateSession request 2 and the BindShortcuts request 3, so no two tokens are alike.
    QVariantMap options{{QStringLiteral("session_handle_token"), QStringLiteral("dorvane%1").arg(++tokens_)}};
    request(QStringLiteral("CreateSession"), {}, options, [this](uint response, const QVariantMap& results) {
        if (response != 0)
            return giveUp("the desktop refused a shortcut session");
        session_ = results.value(QStringLiteral("session_handle")).toString();
        connection_.connect(portalService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                            QStringLiteral("Closed"), this, SLOT(onSessionClosed(QVariantMap)));
        bindShortcuts();
    });
}

// On the bus a shortcut is known by its name from hotKeyInfo, which onActivated compares to get
// back to the number. The trigger is only a preference, CTRL+LOGO+m for id 1, and the desktop may
// assign another.
void HotKeysPortal::bindShortcuts() {
    QList<PortalShortcut> shortcuts;
    for (int id = 1; id <= 4; ++id) {
        const HotKeyInfo* info = hotKeyInfo(id);
        shortcuts.push_back(
            {QString::fromLatin1(info->name),
             {{QStringLiteral("description"), QString::fromStdString(i18n::translated(info->description))},
              {QStringLiteral("preferred_trigger"),
               QStringLiteral("CTRL+LOGO+") + QLatin1Char(info->letter)}}});
    }
    QVariantList arguments{QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts),
                           QString()};
    request(QStringLiteral("BindShortcuts"), arguments, {}, [this](uint response, const QVariantMap&) {
        if (response != 0)
            return giveUp("the desktop refused the shortcuts");
        state_ = State::bound;
    });
}

// A portal call answers with a Request object whose Response signal carries the result. Its path is
// known in advance from our handle token, so we listen before calling and cannot miss a quick answer.
void HotKeysPortal::request(const QString& method, QVariantList arguments, QVariantMap options, Done done) {
    QString token = QStringLiteral("dorvane%1").arg(++tokens_);
    options.insert(QStringLiteral("handle_token"), token);
    // A unique bus name such as :1.42 becomes 1_42, so with the token dorvane2 the path is
    // /org/freedesktop/portal/desktop/request/1_42/dorvane2.
    QString sender = connection_.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    QString expected = portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    listenForResponse(expected, done);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments << options);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, expected, done](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isError()) {
                    // A failed call gets no Response, so the entry is dropped here and the
                    // continuation is given a nonzero code, which both callers treat as a refusal.
                    forgetResponse(expected);
                    return done(2, {});
                }
                QString actual = reply.value().path(); // an older portal may choose another path
                // When the entry under the expected path is gone, its response was already
                // handled, and listening again would leave an entry that nothing removes.
                if (actual != expected && pending_.count(expected)) {
                    forgetResponse(expected);
                    listenForResponse(actual, done);
                }
            });
}

void HotKeysPortal::listenForResponse(const QString& path, Done done) {
    pending_[path] = std::move(done);
    connection_.connect(portalService, path, QStringLiteral("org.freedesktop.portal.Request"),
                        QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void HotKeysPortal::forgetResponse(const QString& path) {
    pending_.erase(path);
    connection_.disconnect(portalService, path, QStringLiteral("org.freedesktop.portal.Request"),
                           QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void HotKeysPortal::onResponse(uint response, const QVariantMap& results) {
    // message() is valid only while QtDBus delivers a signal to this slot; its path tells which
    // request was answered.
    QString path = message().path();
    auto it = pending_.find(path);
    if (it == pending_.end())
        return;
    // Moved out first because forgetResponse destroys the map entry, and done may itself call
    // request, which adds a new one.
    Done done = std::move(it->second);
    forgetResponse(path);
    done(response, results);
}

// Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
void HotKeysPortal::onActivated(const QDBusMessage& signal) {
    const QVariantList arguments = signal.arguments();
    if (state_ != State::bound || arguments.size() < 2 ||
        arguments[0].value<QDBusObjectPath>().path() != session_)
        return;
    for (int id : wanted_)
        if (arguments[1].toString() == QLatin1String(hotKeyInfo(id)->name))
            return events_.pressed(id);
}

void HotKeysPortal::onSessionClosed(const QVariantMap&) {
    if (message().path() != session_)
        return;
    session_.clear();
    state_ = State::idle;
    // The state is reset and wanted_ emptied before the callbacks, so a lost handler that calls
    // grab starts a new session without disturbing this loop.
    std::set<int> lost;
    lost.swap(wanted_);
    for (int id : lost)
        events_.lost(id);
}

// closeSession can put the state back to idle; it is reason_, tested first in grab, that keeps
// another session from being started.
void HotKeysPortal::giveUp(const char* reason) {
    reason_ = reason;
    closeSession();
}

void HotKeysPortal::closeSession() {
    if (!session_.isEmpty())
        connection_.call(QDBusMessage::createMethodCall(portalService, session_,
                                                        QStringLiteral("org.freedesktop.portal.Session"),
                                                        QStringLiteral("Close")),
                         QDBus::NoBlock);
    // With the handle cleared, late Activated and Closed signals of the old session no longer
    // match.
    session_.clear();
    if (state_ == State::bound || state_ == State::starting)
        state_ = State::idle;
}

} // namespace platform
