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
// or moved); a tree equal to the last one sends nothing. A host that calls AboutToShow before it shows
// the menu is told nothing while the menu is closed: the rows are brought up to date when it asks.
class DBusMenuExporter : public MainThreadDBusObject {
public:
    static const QString kPath;
    static const QString kInterface;

    // send puts a message on the bus: replies and signals both go through it, so tests can read them.
    using Send = std::function<bool(const QDBusMessage&)>;
    explicit DBusMenuExporter(Send send);

    void setMenu(const menu::Item& root);
    // While the host shows the menu: new labels and marks for the rows it has, no change of layout.
    void updateInPlace(const menu::Item& root);
    // Drops the rows (see DBusMenuModel::release); sends nothing.
    void release();
    // True once the host has called AboutToShow: it says when it shows the menu.
    bool hostAnnouncesShowing() const { return announces_; }
    // aboutToShow: the host is about to show the menu (AboutToShow of the root, or of any row);
    // layoutWanted: it asks for rows (GetLayout, GetGroupProperties). Both are called before the answer,
    // so a tree given to setMenu() from them is the one answered.
    void setRequestHandlers(std::function<void()> aboutToShow, std::function<void()> layoutWanted);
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
    QDBusMessage getLayout(const QDBusMessage& call);
    QDBusMessage getGroupProperties(const QDBusMessage& call);
    void send(const DBusMenuUpdate& update);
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
    std::function<void()> onAboutToShow_;
    std::function<void()> onLayoutWanted_;
    bool announces_ = false;
    std::size_t updatesSent_ = 0;
};

} // namespace platform
