#pragma once

#include "menu/MenuItem.h"
#include "platform/qt/tray/DBusMenuAdaptor.h"
#include "platform/qt/tray/DBusMenuModel.h"
#include "platform/qt/tray/DBusMenuTypes.h"
#include "platform/services/StatusItem.h"

#include <QDBusMessage>
#include <QObject>
#include <functional>

namespace platform {

// The menu at /MenuBar as com.canonical.dbusmenu: busObject() carries its adaptor, whose typed slots
// come here. A new tree reaches the host as at most one ItemsPropertiesUpdated (every changed row at
// once) and one LayoutUpdated (only when rows came, went or moved); a tree equal to the last one sends
// nothing. A host that calls AboutToShow before it shows the menu is told nothing while the menu is
// closed: the rows are brought up to date when it asks.
class DBusMenuExporter : public DBusMenuCalls {
public:
    static const QString kPath;
    static const QString kInterface;

    // send puts a signal on the bus, so tests can read them.
    using Send = std::function<bool(const QDBusMessage&)>;
    explicit DBusMenuExporter(Send send);

    // The object to register at kPath (with its adaptors exported).
    QObject* busObject() { return &object_; }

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
    // A click on a row with a command; the host has closed the menu by then.
    void setChoiceHandler(std::function<void(const services::StatusItem::Choice&)> handler);
    // activity: the host opened a menu or shows it; closed: the host closed the whole menu (a click
    // closes it too).
    void setOpenHandlers(std::function<void()> activity, std::function<void()> closed);
    const DBusMenuModel& model() const { return model_; }

    DBusCallResult getLayout(int parentId, int depth, const QStringList& names, uint& revision,
                             DBusMenuLayoutItem& layout) override;
    DBusCallResult getGroupProperties(const QList<int>& ids, const QStringList& names,
                                      DBusMenuItemPropertiesList& rows) override;
    DBusCallResult getProperty(int id, const QString& name, QDBusVariant& value) override;
    DBusCallResult event(int id, const QString& eventId) override;
    DBusCallResult eventGroup(const DBusMenuEventList& events, QList<int>& idErrors) override;
    DBusCallResult aboutToShow(int id, bool& needUpdate) override;
    DBusCallResult aboutToShowGroup(const QList<int>& ids, QList<int>& updatesNeeded,
                                    QList<int>& idErrors) override;

private:
    void send(const DBusMenuUpdate& update);
    bool announceShowing();
    bool knownEvent(int id, const QString& eventId);
    void sendSignal(const QString& name, const QVariantList& arguments);

    Send send_;
    DBusMenuModel model_;
    DBusCallObject object_;
    std::function<void(const services::StatusItem::Choice&)> handler_;
    std::function<void()> onActivity_;
    std::function<void()> onClosed_;
    std::function<void()> onAboutToShow_;
    std::function<void()> onLayoutWanted_;
    bool announces_ = false;
    std::size_t updatesSent_ = 0;
};

} // namespace platform
