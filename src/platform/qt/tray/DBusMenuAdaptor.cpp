#include "platform/qt/tray/DBusMenuAdaptor.h"

namespace platform {

DBusMenuAdaptor::DBusMenuAdaptor(DBusCallObject* parent, DBusMenuCalls& calls)
    : QDBusAbstractAdaptor(parent), context_(*parent), calls_(calls) {
    registerStatusNotifierTypes();
}

bool DBusMenuAdaptor::accept(const char* signature) {
    return acceptSignature(context_, signature);
}

// Qt sends the slot's return value unless an error reply went first.
void DBusMenuAdaptor::refuse(const DBusCallResult& result) {
    if (result && context_.calledFromDBus())
        context_.sendErrorReply(result->name, result->message);
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout) {
    if (!accept("iias"))
        return {};
    uint revision = 0;
    refuse(calls_.getLayout(parentId, recursionDepth, propertyNames, revision, layout));
    return revision;
}

DBusMenuItemPropertiesList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames) {
    if (!accept("aias"))
        return {};
    DBusMenuItemPropertiesList rows;
    refuse(calls_.getGroupProperties(ids, propertyNames, rows));
    return rows;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    if (!accept("is"))
        return {};
    QDBusVariant value;
    refuse(calls_.getProperty(id, name, value));
    return value;
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant& /*data*/,
                            uint /*timestamp*/) {
    if (!accept("isvu"))
        return;
    refuse(calls_.event(id, eventId));
}

QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList& events) {
    if (!accept("a(isvu)"))
        return {};
    QList<int> idErrors;
    refuse(calls_.eventGroup(events, idErrors));
    return idErrors;
}

bool DBusMenuAdaptor::AboutToShow(int id) {
    if (!accept("i"))
        return {};
    bool needUpdate = false;
    refuse(calls_.aboutToShow(id, needUpdate));
    return needUpdate;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    if (!accept("ai"))
        return {};
    QList<int> updatesNeeded;
    refuse(calls_.aboutToShowGroup(ids, updatesNeeded, idErrors));
    return updatesNeeded;
}

} // namespace platform
