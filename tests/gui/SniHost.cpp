// A stand-in for a desktop's StatusNotifierItem side, for tests on a private session bus:
//   sni-host watch              owns org.kde.StatusNotifierWatcher with a host registered, and prints
//                               "registered SERVICE/PATH" for every item that registers
//   sni-host layout SERVICE/PATH prints the item's Menu object path, then its dbusmenu layout, one
//                               "DEPTH<TAB>LABEL" line per row (separators as "-")
//   sni-host click SERVICE/PATH LABEL  sends the "clicked" event of the first row with that label, as a
//                               host does when the user chooses it
//   sni-host open SERVICE/PATH  opens the menu as a host that announces it does: AboutToShow of the root
//                               (prints "needUpdate true|false"), the "opened" event, then prints the
//                               layout as `layout` does
//   sni-host close SERVICE/PATH sends the root's "closed" event
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <cstdio>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// Flushed line by line, since a test reads this through a pipe while the watch command keeps
// running.
void say(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Returns the exit status 1, so that a command can report and leave with a single return
// fail(...).
int fail(const QString& why) {
    std::fputs(qPrintable(QStringLiteral("sni-host: ") + why + u'\n'), stderr);
    return 1;
}

} // namespace

// QDBusContext supplies message(), through which a slot learns who called it. The class info makes
// the slots, signals and properties appear under the watcher's interface name instead of one
// derived from the class.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList registeredItems() const { return items_; }
    // Constantly true, so an item that looks for a host before showing itself finds one without
    // any host having registered.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    // The argument is a bus name (the item lives at /StatusNotifierItem) or an object path on the caller.
    void RegisterStatusNotifierItem(const QString& serviceOrPath) {
        // Both forms end up as SERVICE/PATH, the form the other commands take. A caller ":1.7"
        // passing "/Item" gives ":1.7/Item"; the name "org.example.App" gives
        // "org.example.App/StatusNotifierItem".
        QString item =
            serviceOrPath.startsWith(u'/') ? message().service() + serviceOrPath : serviceOrPath + kItemPath;
        // A repeated registration is listed once, but it is still printed and signalled each time.
        if (!items_.contains(item))
            items_ << item;
        say(QStringLiteral("registered ") + item);
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString& /*service*/) { emit StatusNotifierHostRegistered(); }

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

namespace {

int watch() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Static, so the exported object stays alive for as long as the bus connection may call it.
    static Watcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties))
        return fail(QStringLiteral("cannot export the watcher"));
    // Claimed after the object is in place: items that wait for this name may register as soon as
    // it appears.
    if (!bus.registerService(kWatcherService))
        return fail(QStringLiteral("cannot own ") + kWatcherService);
    say(QStringLiteral("watching"));
    return QCoreApplication::exec();
}

// A menu row flattened out of the tree. The depth keeps the nesting, with 1 for the top rows, and
// the id is what an event for the row has to name.
struct Row {
    int id = 0;
    int depth = 0;
    QString label;
};

// One dbusmenu row: (ia{sv}av), children as variants holding the same structure.
void readRow(const QDBusArgument& row, int depth, QList<Row>& out) {
    int id = 0;
    QVariantMap properties;
    // The reads must follow the signature exactly, and each begin needs its matching end, because
    // the argument is a stream with a position and not a container.
    row.beginStructure();
    row >> id >> properties;
    // The root at depth 0 is only the holder of the menu and is left out of the result.
    if (depth > 0) {
        QString type = properties.value(QStringLiteral("type")).toString();
        QString label = type == QStringLiteral("separator")
                            ? QStringLiteral("-")
                            : properties.value(QStringLiteral("label")).toString();
        // Added before the children are read, so rows come out in display order: a submenu's
        // title, its rows, then the next sibling.
        out.append({id, depth, label});
    }
    row.beginArray();
    while (!row.atEnd()) {
        QDBusVariant child;
        row >> child;
        // Each child is a variant around another such structure. It is unwrapped and read one
        // level deeper into the same list.
        readRow(child.variant().value<QDBusArgument>(), depth + 1, out);
    }
    row.endArray();
    row.endStructure();
}

// Reads one property of the item with a blocking call of at most five seconds. Any failure gives
// an invalid QVariant, which the callers notice because it converts to nothing useful.
QVariant itemProperty(const QString& service, const QString& path, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kItemInterface << name;
    QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get answers with the value wrapped in a D-Bus variant, so one layer is taken off here.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The outcome of looking up an item's menu. An empty error means that service and path are usable;
// callers check it before anything else.
struct Menu {
    QString service;
    QString path;
    QList<Row> rows;
    QString error;
};

Menu readMenu(const QString& item) {
    Menu result;
    // The first slash divides the two parts, since a bus name contains none:
    // ":1.7/StatusNotifierItem" gives ":1.7" and "/StatusNotifierItem". The slash stays with the
    // path. The test below rejects both a missing slash (-1) and an empty service (0).
    qsizetype slash = item.indexOf(u'/');
    if (slash <= 0) {
        result.error = QStringLiteral("not SERVICE/PATH: ") + item;
        return result;
    }
    result.service = item.left(slash);
    QVariant menu = itemProperty(result.service, item.mid(slash), QStringLiteral("Menu"));
    // Also catches a failed or timed-out property read, which arrives here as an invalid variant
    // and so gets the same message.
    if (!menu.canConvert<QDBusObjectPath>()) {
        result.error = QStringLiteral("the item has no Menu property");
        return result;
    }
    result.path = menu.value<QDBusObjectPath>().path();
    QDBusMessage get = QDBusMessage::createMethodCall(result.service, result.path, kMenuInterface,
                                                      QStringLiteral("GetLayout"));
    // Starts at the root, id 0, with -1 for all levels and an empty name list for all properties,
    // so one call fetches the whole tree.
    get << 0 << -1 << QStringList{};
    QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
    // The reply holds a revision number first and the layout second, hence the two arguments
    // required here and the index 1 below.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        result.error = QStringLiteral("GetLayout failed: ") + reply.errorMessage();
    else
        readRow(reply.arguments().at(1).value<QDBusArgument>(), 0, result.rows);
    return result;
}

int layout(const QString& item) {
    Menu menu = readMenu(item);
    if (!menu.error.isEmpty())
        return fail(menu.error);
    say(QStringLiteral("menu ") + menu.path);
    for (const Row& row : menu.rows)
        say(QString::number(row.depth) + u'\t' + row.label);
    return 0;
}

// Sends one menu event and waits for the answer, so that the item has handled it before the
// program ends. Returns false if the reply is an error.
bool sendEvent(const Menu& menu, int id, const QString& eventId) {
    QDBusMessage event =
        QDBusMessage::createMethodCall(menu.service, menu.path, kMenuInterface, QStringLiteral("Event"));
    // The argument types must match the method's signature: int, string, variant, unsigned int.
    // That is why 0 is wrapped in a variant and the last zero is written 0u.
    event << id << eventId << QVariant::fromValue(QDBusVariant(0)) << 0u;
    return QDBusConnection::sessionBus().call(event, QDBus::Block, 5000).type() != QDBusMessage::ErrorMessage;
}

// The item's menu object without its rows.
Menu menuObject(const QString& item) {
    // Used by open and close, which must not fetch the layout beforehand: an item may react to
    // that request, and open is meant to begin with AboutToShow.
    Menu result;
    qsizetype slash = item.indexOf(u'/');
    if (slash <= 0) {
        result.error = QStringLiteral("not SERVICE/PATH: ") + item;
        return result;
    }
    result.service = item.left(slash);
    QVariant menu = itemProperty(result.service, item.mid(slash), QStringLiteral("Menu"));
    if (!menu.canConvert<QDBusObjectPath>())
        result.error = QStringLiteral("the item has no Menu property");
    else
        result.path = menu.value<QDBusObjectPath>().path();
    return result;
}

// Follows a host's order: AboutToShow, then the "opened" event, then the layout. An item that
// fills its menu on either of the first two has done so by the time the rows are read.
int open(const QString& item) {
    Menu menu = menuObject(item);
    if (!menu.error.isEmpty())
        return fail(menu.error);
    QDBusMessage about = QDBusMessage::createMethodCall(menu.service, menu.path, kMenuInterface,
                                                        QStringLiteral("AboutToShow"));
    // Id 0 is the root, so the question concerns the whole menu and not a submenu.
    about << 0;
    QDBusMessage reply = QDBusConnection::sessionBus().call(about, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return fail(QStringLiteral("AboutToShow failed: ") + reply.errorMessage());
    say(QStringLiteral("needUpdate ") +
        (reply.arguments().first().toBool() ? QStringLiteral("true") : QStringLiteral("false")));
    if (!sendEvent(menu, 0, QStringLiteral("opened")))
        return fail(QStringLiteral("the opened event failed"));
    // Looks up the menu again from the item instead of using the path found above, so the output
    // reflects the state after the event.
    return layout(item);
}

int close(const QString& item) {
    Menu menu = menuObject(item);
    if (!menu.error.isEmpty())
        return fail(menu.error);
    return sendEvent(menu, 0, QStringLiteral("closed")) ? 0 : fail(QStringLiteral("the closed event failed"));
}

// Reads the layout afresh to turn the label into an id, because ids belong to the item. If several
// rows share the label, the first in display order is clicked; with no match it fails.
int click(const QString& item, const QString& label) {
    Menu menu = readMenu(item);
    if (!menu.error.isEmpty())
        return fail(menu.error);
    for (const Row& row : menu.rows) {
        if (row.label != label)
            continue;
        QDBusMessage event =
            QDBusMessage::createMethodCall(menu.service, menu.path, kMenuInterface, QStringLiteral("Event"));
        // Same argument types as in sendEvent(), but built here so that the error text of the
        // reply can be reported.
        event << row.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        QDBusMessage reply = QDBusConnection::sessionBus().call(event, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return fail(QStringLiteral("Event failed: ") + reply.errorMessage());
        return 0;
    }
    return fail(QStringLiteral("no row labelled ") + label);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Checked before any command, so a missing bus is reported as such and not as a failed call or
    // registration.
    if (!QDBusConnection::sessionBus().isConnected())
        return fail(QStringLiteral("no session bus"));
    // The counts include the program name, so watch has 2, a command with an item 3, and click
    // with its label 4. Anything else falls through to the usage text and exit status 1.
    if (args.size() == 2 && args[1] == QStringLiteral("watch"))
        return watch();
    if (args.size() == 3 && args[1] == QStringLiteral("layout"))
        return layout(args[2]);
    if (args.size() == 4 && args[1] == QStringLiteral("click"))
        return click(args[2], args[3]);
    if (args.size() == 3 && args[1] == QStringLiteral("open"))
        return open(args[2]);
    if (args.size() == 3 && args[1] == QStringLiteral("close"))
        return close(args[2]);
    return fail(QStringLiteral("usage: sni-host watch | layout SERVICE/PATH | click SERVICE/PATH LABEL | "
                               "open SERVICE/PATH | close SERVICE/PATH"));
}

#include "SniHost.moc"
