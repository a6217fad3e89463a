#pragma once

#include "menu/MenuItem.h"
#include "platform/qt/tray/DBusMenuModel.h"
#include "platform/qt/tray/DBusMenuTypes.h"
#include "platform/services/StatusItem.h"

#include <QDBusMessage>
#include <functional>

namespace platform {

// Not a Q_OBJECT (moc cannot read the C++20 core headers): the menu at /MenuBar as
// com.canonical.dbusmenu, marshalled by hand. A new tree reaches the host as at most one
// ItemsPropertiesUpdated (every changed row at once) and one LayoutUpdated (only when rows came, went
// or moved); a tree equal to the last one sends nothing.
class DBusMenuExporter : public MainThreadDBusObject {
public:
    static const QString kPath;
    static const QString kInterface;

    // send puts a message on the bus: replies and signals both go through it, so tests can read them.
    using Send = std::function<bool(const QDBusMessage&)>;
    explicit DBusMenuExporter(Send send);

    void setMenu(const menu::Item& root);
    void setChoiceHandler(std::function<void(const services::StatusItem::Choice&)> handler);
    // activity: the host opened a menu or shows it; closed: the host closed the whole menu.
    void setOpenHandlers(std::function<void()> activity, std::function<void()> closed);
    const DBusMenuModel& model() const { return model_; }

    // The reply to one call of either interface, having done what it asks (clicks reach the handler
    // from the event loop, after the reply).
    QDBusMessage answer(const QDBusMessage& call);

private:
    void handle(const QDBusMessage& call) override;
    QDBusMessage answerMenu(const QDBusMessage& call);
    QDBusMessage answerProperties(const QDBusMessage& call) const;
    QDBusMessage getLayout(const QDBusMessage& call) const;
    QDBusMessage getGroupProperties(const QDBusMessage& call) const;
    QDBusMessage eventGroup(const QDBusMessage& call);
    QDBusMessage aboutToShowGroup(const QDBusMessage& call);
    bool event(int id, const QString& eventId);
    void sendSignal(const QString& name, const QVariantList& arguments);
    QVariantMap menuProperties() const;

    Send send_;
    DBusMenuModel model_;
    std::function<void(const services::StatusItem::Choice&)> handler_;
    std::function<void()> onActivity_;
    std::function<void()> onClosed_;
};

} // namespace platform
