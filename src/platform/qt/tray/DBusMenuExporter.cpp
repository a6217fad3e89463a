/*
 * Stands between the menu tree and the host that shows it. Outward, model_ compares each new tree
 * with the last and the differences leave as signals; inward, the host's calls are checked against
 * the rows in model_ and run the handlers that were set. Some of those handlers may call setMenu()
 * before the answer is made, so rows are read only after they return. updatesSent_ links the two
 * directions: it shows whether a handler changed anything the host has to know.
 */
#include "platform/qt/tray/DBusMenuExporter.h"

#include <QDBusError>
#include <QMetaObject>

namespace platform {

const QString DBusMenuExporter::kPath = QStringLiteral("/MenuBar");
const QString DBusMenuExporter::kInterface = QStringLiteral("com.canonical.dbusmenu");

namespace {

DBusCallError unknownId(int id) {
    return {QStringLiteral("com.canonical.dbusmenu.UnknownId"), QStringLiteral("no menu row %1").arg(id)};
}

// The same error name as for a single row, used by the group calls when not one of the ids they
// were given exists.
DBusCallError noneKnown() {
    return {QStringLiteral("com.canonical.dbusmenu.UnknownId"), QStringLiteral("none of these menu rows")};
}

} // namespace

DBusMenuExporter::DBusMenuExporter(Send send) : send_(std::move(send)) {
    registerStatusNotifierTypes();
    // object_ is the QObject parent and deletes the adaptor, so no pointer to it is kept.
    new DBusMenuAdaptor(&object_, *this);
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

// Returning early on an empty update keeps updatesSent_ unchanged, and announceShowing() relies on
// that. An update counts once even when it sends both signals.
void DBusMenuExporter::send(const DBusMenuUpdate& update) {
    if (update.empty())
        return;
    ++updatesSent_;
    if (update.propertiesChanged())
        sendSignal(QStringLiteral("ItemsPropertiesUpdated"),
                   {QVariant::fromValue(update.updated), QVariant::fromValue(update.removed)});
    // apply() has already raised the revision, so the signal carries the number of the new layout.
    if (update.layoutParent)
        sendSignal(QStringLiteral("LayoutUpdated"), {model_.revision(), *update.layoutParent});
}

// Either handler may be empty: each is tested before it is called.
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

DBusCallResult DBusMenuExporter::getLayout(int parentId, int depth, const QStringList& names, uint& revision,
                                           DBusMenuLayoutItem& layout) {
    // The handler may replace the whole tree, so the lookup must follow it: a row that was there
    // when the call came in may be gone by now, and a new one may have appeared.
    if (onLayoutWanted_)
        onLayoutWanted_();
    std::optional<DBusMenuLayoutItem> found = model_.layout(parentId, depth, names);
    if (!found)
        return unknownId(parentId);
    revision = model_.revision();
    layout = std::move(*found);
    return std::nullopt;
}

// Rows gone since the host last looked are left out; only a list of nothing but unknown rows is refused.
DBusCallResult DBusMenuExporter::getGroupProperties(const QList<int>& ids, const QStringList& names,
                                                    DBusMenuItemPropertiesList& rows) {
    if (onLayoutWanted_)
        onLayoutWanted_();
    for (int id : ids)
        if (model_.contains(id))
            rows.append({id, model_.properties(id, names)});
    if (rows.isEmpty() && !ids.isEmpty())
        return noneKnown();
    return std::nullopt;
}

DBusCallResult DBusMenuExporter::getProperty(int id, const QString& name, QDBusVariant& value) {
    if (!model_.contains(id))
        return unknownId(id);
    // Asking for one name gives a map with that entry or an empty one. A separator holds only
    // "type", so asking it for "label" is refused as an invalid argument, not as an unknown row.
    const QVariantMap properties = model_.properties(id, {name});
    if (!properties.contains(name))
        return DBusCallError{QDBusError::errorString(QDBusError::InvalidArgs),
                             QStringLiteral("menu row %1 has no property %2").arg(id).arg(name)};
    value = QDBusVariant(properties.value(name));
    return std::nullopt;
}

DBusCallResult DBusMenuExporter::event(int id, const QString& eventId) {
    return knownEvent(id, eventId) ? DBusCallResult() : unknownId(id);
}

DBusCallResult DBusMenuExporter::eventGroup(const DBusMenuEventList& events, QList<int>& idErrors) {
    // An unknown row does not stop the events after it. Of three events with one for a lost row,
    // two are handled, idErrors holds the third id and the call succeeds; only when all three fail
    // is it refused.
    for (const DBusMenuEvent& one : events)
        if (!knownEvent(one.id, one.eventId))
            idErrors.append(one.id);
    if (!events.isEmpty() && idErrors.size() == events.size())
        return noneKnown();
    return std::nullopt;
}

// True when the rows changed meanwhile (they were also signalled; the answer saves the host waiting).
bool DBusMenuExporter::announceShowing() {
    announces_ = true;
    // Both handlers run between the two readings of the counter, so a setMenu() from either one is
    // noticed, and one that brings an equal tree is not.
    const std::size_t before = updatesSent_;
    if (onAboutToShow_)
        onAboutToShow_();
    if (onActivity_)
        onActivity_();
    return updatesSent_ != before;
}

DBusCallResult DBusMenuExporter::aboutToShow(int id, bool& needUpdate) {
    if (!model_.contains(id))
        return unknownId(id);
    needUpdate = announceShowing();
    return std::nullopt;
}

DBusCallResult DBusMenuExporter::aboutToShowGroup(const QList<int>& ids, QList<int>& updatesNeeded,
                                                  QList<int>& idErrors) {
    QList<int> asked;
    // Each id lands in exactly one of the two lists, in the order given.
    for (int id : ids)
        (model_.contains(id) ? asked : idErrors).append(id);
    if (asked.isEmpty())
        return ids.isEmpty() ? DBusCallResult() : noneKnown();
    // The handlers run once for the whole group, not once per row. Changes are not tracked by row
    // either, so one change marks all the known rows as needing an update.
    if (announceShowing())
        updatesNeeded = asked;
    return std::nullopt;
}

// False for a row that does not exist (any more).
bool DBusMenuExporter::knownEvent(int id, const QString& eventId) {
    if (!model_.contains(id))
        return false;
    if (eventId == QStringLiteral("clicked")) {
        // The host closes its menu on a click, and says nothing of it.
        if (onClosed_)
            onClosed_();
        // After the reply, and with the row's command as it was clicked: the command may change the
        // menu or end the program.
        if (auto choice = model_.choice(id); choice && handler_)
            QMetaObject::invokeMethod(
                &object_,
                [this, chosen = *choice] {
                    // Tested again because the handler may have been cleared while the call was
                    // queued. With object_ as its context the call is dropped once object_ is
                    // destroyed, so it does not run on a dead exporter.
                    if (handler_)
                        handler_(chosen);
                },
                Qt::QueuedConnection);
    } else if (eventId == QStringLiteral("opened") || eventId == QStringLiteral("hovered")) {
        if (onActivity_)
            onActivity_();
    } else if (eventId == QStringLiteral("closed") && id == 0) {
        // Row 0 is the root, so the whole menu has closed. A submenu's own "closed" does not get
        // here.
        if (onClosed_)
            onClosed_();
    }
    // Events that match no branch are accepted too: the result tells only whether the row exists.
    return true;
}

// Goes through send_ instead of a signal of the adaptor, so the caller of the constructor decides
// where messages go. Nothing here checks the arguments: their types and order must match the
// signal declared in DBusMenuAdaptor.
void DBusMenuExporter::sendSignal(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, name);
    signal.setArguments(arguments);
    send_(signal);
}

} // namespace platform
