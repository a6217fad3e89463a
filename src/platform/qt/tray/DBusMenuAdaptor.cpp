/*
 * Turns incoming com.canonical.dbusmenu calls into calls on a DBusMenuCalls. Each slot checks the
 * message's signature through accept() and returns an empty value when that fails; otherwise it
 * hands answerCall() a lambda that does the work and reports success or an error. Results travel
 * through variables captured by reference, which the slot returns once answerCall() is back.
 */
#include "platform/qt/tray/DBusMenuAdaptor.h"

namespace platform {

DBusMenuAdaptor::DBusMenuAdaptor(DBusCallObject* parent, DBusMenuCalls& calls)
    : QDBusAbstractAdaptor(parent), context_(*parent), calls_(calls) {
    registerStatusNotifierTypes();
}

// A slot must return at once when this is false, before it touches calls_.
bool DBusMenuAdaptor::accept(const char* signature) {
    return acceptSignature(context_, signature);
}

uint DBusMenuAdaptor::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout) {
    // The signature covers the inputs only: two ints and a string array. The layout is an output,
    // so it does not appear.
    if (!accept("iias"))
        return {};
    uint revision = 0;
    answerCall(context_,
               [&] { return calls_.getLayout(parentId, recursionDepth, propertyNames, revision, layout); });
    return revision;
}

DBusMenuItemPropertiesList DBusMenuAdaptor::GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames) {
    if (!accept("aias"))
        return {};
    DBusMenuItemPropertiesList rows;
    answerCall(context_, [&] { return calls_.getGroupProperties(ids, propertyNames, rows); });
    return rows;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name) {
    if (!accept("is"))
        return {};
    QDBusVariant value;
    answerCall(context_, [&] { return calls_.getProperty(id, name, value); });
    return value;
}

// The data and the timestamp count in the signature check but go no further; only the row and the
// event's name are passed on.
void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant& /*data*/,
                            uint /*timestamp*/) {
    if (!accept("isvu"))
        return;
    answerCall(context_, [&] { return calls_.event(id, eventId); });
}

QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList& events) {
    if (!accept("a(isvu)"))
        return {};
    QList<int> idErrors;
    answerCall(context_, [&] { return calls_.eventGroup(events, idErrors); });
    return idErrors;
}

bool DBusMenuAdaptor::AboutToShow(int id) {
    if (!accept("i"))
        return {};
    bool needUpdate = false;
    answerCall(context_, [&] { return calls_.aboutToShow(id, needUpdate); });
    return needUpdate;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    if (!accept("ai"))
        return {};
    QList<int> updatesNeeded;
    answerCall(context_, [&] { return calls_.aboutToShowGroup(ids, updatesNeeded, idErrors); });
    return updatesNeeded;
}

} // namespace platform
