#include "platform/qt/tray/DBusMenuExporter.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QMetaObject>

namespace platform {

const QString DBusMenuExporter::kPath = QStringLiteral("/MenuBar");
const QString DBusMenuExporter::kInterface = QStringLiteral("com.canonical.dbusmenu");

namespace {

// 'ai' arrives as a QDBusArgument from the bus and as a list from a message built in this process.
QList<int> intList(const QVariant& value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QList<int>>(value.value<QDBusArgument>());
    return value.value<QList<int>>();
}

QDBusMessage unknownId(const QDBusMessage& call, int id) {
    return call.createErrorReply(QStringLiteral("com.canonical.dbusmenu.UnknownId"),
                                 QStringLiteral("no menu row %1").arg(id));
}

const char* const kIntrospection = R"xml(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps" direction="out"/>
      <arg type="a(ias)" name="removedProps" direction="out"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision" direction="out"/>
      <arg type="i" name="parent" direction="out"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id" direction="out"/>
      <arg type="u" name="timestamp" direction="out"/>
    </signal>
  </interface>
)xml";

} // namespace

DBusMenuExporter::DBusMenuExporter(Send send) : MainThreadDBusObject(kIntrospection), send_(std::move(send)) {
    registerStatusNotifierTypes();
}

void DBusMenuExporter::setMenu(const menu::Item& root) {
    send(model_.apply(root));
}

void DBusMenuExporter::updateInPlace(const menu::Item& root) {
    send(model_.updateInPlace(root));
}

void DBusMenuExporter::release() {
    model_.release();
}

void DBusMenuExporter::send(const DBusMenuUpdate& update) {
    if (update.empty())
        return;
    ++updatesSent_;
    if (update.propertiesChanged())
        sendSignal(QStringLiteral("ItemsPropertiesUpdated"),
                   {QVariant::fromValue(update.updated), QVariant::fromValue(update.removed)});
    if (update.layoutParent)
        sendSignal(QStringLiteral("LayoutUpdated"), {model_.revision(), *update.layoutParent});
}

void DBusMenuExporter::setRequestHandlers(std::function<void()> aboutToShow,
                                          std::function<void()> layoutWanted) {
    onAboutToShow_ = std::move(aboutToShow);
    onLayoutWanted_ = std::move(layoutWanted);
}

void DBusMenuExporter::setChoiceHandler(std::function<void(const services::StatusItem::Choice&)> handler) {
    handler_ = std::move(handler);
}

void DBusMenuExporter::setOpenHandlers(std::function<void()> activity, std::function<void()> closed) {
    onActivity_ = std::move(activity);
    onClosed_ = std::move(closed);
}

QDBusMessage DBusMenuExporter::answer(const QDBusMessage& call) {
    if (call.interface() == kIntrospectableInterface)
        return answerIntrospection(call, introspect(kPath));
    return call.interface() == kPropertiesInterface ? answerProperties(call) : answerMenu(call);
}

void DBusMenuExporter::handle(const QDBusMessage& call) {
    QDBusMessage reply = answer(call);
    if (!call.isReplyRequired() && reply.type() != QDBusMessage::ErrorMessage)
        return;
    send_(reply);
}

QDBusMessage DBusMenuExporter::answerMenu(const QDBusMessage& call) {
    const QString& member = call.member();
    const QVariantList args = call.arguments();
    if (member == QStringLiteral("GetLayout") && args.size() == 3)
        return getLayout(call);
    if (member == QStringLiteral("GetGroupProperties") && args.size() == 2)
        return getGroupProperties(call);
    if (member == QStringLiteral("GetProperty") && args.size() == 2) {
        int id = args[0].toInt();
        if (!model_.contains(id))
            return unknownId(call, id);
        QVariant value = model_.properties(id, {args[1].toString()}).value(args[1].toString());
        return call.createReply(QVariant::fromValue(QDBusVariant(value)));
    }
    if (member == QStringLiteral("Event") && args.size() == 4) {
        int id = args[0].toInt();
        return event(id, args[1].toString()) ? call.createReply() : unknownId(call, id);
    }
    if (member == QStringLiteral("EventGroup") && args.size() == 1)
        return eventGroup(call);
    if (member == QStringLiteral("AboutToShow") && args.size() == 1) {
        int id = args[0].toInt();
        if (!model_.contains(id))
            return unknownId(call, id);
        announces_ = true;
        const std::size_t before = updatesSent_;
        if (onAboutToShow_)
            onAboutToShow_();
        if (onActivity_)
            onActivity_();
        // Whatever changed was also signalled; the answer saves the host waiting for the signals.
        return call.createReply(updatesSent_ != before);
    }
    if (member == QStringLiteral("AboutToShowGroup") && args.size() == 1)
        return aboutToShowGroup(call);
    return call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no method ") + member);
}

QDBusMessage DBusMenuExporter::getLayout(const QDBusMessage& call) {
    if (onLayoutWanted_)
        onLayoutWanted_();
    const QVariantList args = call.arguments();
    int id = args[0].toInt();
    std::optional<DBusMenuLayoutItem> layout = model_.layout(id, args[1].toInt(), args[2].toStringList());
    if (!layout)
        return unknownId(call, id);
    return call.createReply({model_.revision(), QVariant::fromValue(*layout)});
}

QDBusMessage DBusMenuExporter::getGroupProperties(const QDBusMessage& call) {
    if (onLayoutWanted_)
        onLayoutWanted_();
    const QVariantList args = call.arguments();
    const QStringList names = args[1].toStringList();
    DBusMenuItemPropertiesList rows;
    for (int id : intList(args[0]))
        if (model_.contains(id))
            rows.append({id, model_.properties(id, names)});
    return call.createReply(QVariant::fromValue(rows));
}

QDBusMessage DBusMenuExporter::eventGroup(const QDBusMessage& call) {
    QList<int> errors;
    const QDBusArgument events = call.arguments()[0].value<QDBusArgument>();
    events.beginArray();
    while (!events.atEnd()) {
        int id = 0;
        QString eventId;
        QDBusVariant data;
        uint timestamp = 0;
        events.beginStructure();
        events >> id >> eventId >> data >> timestamp;
        events.endStructure();
        if (!event(id, eventId))
            errors.append(id);
    }
    events.endArray();
    return call.createReply(QVariant::fromValue(errors));
}

QDBusMessage DBusMenuExporter::aboutToShowGroup(const QDBusMessage& call) {
    QList<int> errors;
    QList<int> asked;
    for (int id : intList(call.arguments()[0])) {
        if (model_.contains(id))
            asked.append(id);
        else
            errors.append(id);
    }
    QList<int> updates;
    if (!asked.isEmpty()) {
        announces_ = true;
        const std::size_t before = updatesSent_;
        if (onAboutToShow_)
            onAboutToShow_();
        if (onActivity_)
            onActivity_();
        if (updatesSent_ != before)
            updates = asked;
    }
    return call.createReply({QVariant::fromValue(updates), QVariant::fromValue(errors)});
}

// Answers false for a row that does not exist (any more).
bool DBusMenuExporter::event(int id, const QString& eventId) {
    if (!model_.contains(id))
        return false;
    if (eventId == QStringLiteral("clicked")) {
        // After the reply, and with the row's command as it was clicked: the command may change the
        // menu or end the program.
        if (auto choice = model_.choice(id); choice && handler_)
            QMetaObject::invokeMethod(
                this,
                [this, chosen = *choice] {
                    if (handler_)
                        handler_(chosen);
                },
                Qt::QueuedConnection);
    } else if (eventId == QStringLiteral("opened") || eventId == QStringLiteral("hovered")) {
        if (onActivity_)
            onActivity_();
    } else if (eventId == QStringLiteral("closed") && id == 0) {
        if (onClosed_)
            onClosed_();
    }
    return true;
}

QVariantMap DBusMenuExporter::menuProperties() const {
    return {{QStringLiteral("Version"), 3u},
            {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
            {QStringLiteral("Status"), QStringLiteral("normal")},
            {QStringLiteral("IconThemePath"), QStringList{}}};
}

QDBusMessage DBusMenuExporter::answerProperties(const QDBusMessage& call) const {
    return answerPropertiesCall(call, kInterface, menuProperties());
}

void DBusMenuExporter::sendSignal(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, name);
    signal.setArguments(arguments);
    send_(signal);
}

} // namespace platform
