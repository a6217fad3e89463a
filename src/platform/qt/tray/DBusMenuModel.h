#pragma once

#include "menu/MenuItem.h"
#include "platform/qt/tray/DBusMenuTypes.h"
#include "platform/services/StatusItem.h"

#include <QByteArray>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform {

// What one tree changed in the exported menu, as the host is to be told: every changed property of the
// rows that stay in one batch, and the nearest row above every added, removed or moved row.
struct DBusMenuUpdate {
    DBusMenuItemPropertiesList updated;
    DBusMenuItemKeysList removed;
    std::optional<int> layoutParent;

    bool propertiesChanged() const { return !updated.isEmpty() || !removed.isEmpty(); }
    bool empty() const { return !propertiesChanged() && !layoutParent; }
};

// The menu tree as com.canonical.dbusmenu rows. Every row keeps its number for as long as its place
// (the ids from the root down to it) stays, and numbers are never given out twice, so a host's
// cached rows and late clicks never reach another row. Row 0 is the root.
class DBusMenuModel {
public:
    DBusMenuModel();

    // Makes the rows equal to root.submenu and says what changed; the revision goes up with the layout.
    DBusMenuUpdate apply(const menu::Item& root);
    // For a menu the host shows: only the properties of rows that stay where they are; no row comes, goes
    // or moves, and the layout keeps its revision.
    DBusMenuUpdate updateInPlace(const menu::Item& root);
    // Forgets every row but the root (numbers are still never given out again); the next apply() makes
    // them anew under a new revision, so a host's cached rows are refused rather than mistaken.
    void release();
    bool empty() const { return nodes_.size() <= 1; }
    unsigned revision() const { return revision_; }
    bool contains(int id) const { return nodes_.count(id) != 0; }

    // depth -1: every level below id; 0: id alone. names empty: every property.
    std::optional<DBusMenuLayoutItem> layout(int id, int depth, const QStringList& names) const;
    QVariantMap properties(int id, const QStringList& names) const;
    // The command of an enabled row; none for separators, disabled rows and unknown ids.
    std::optional<services::StatusItem::Choice> choice(int id) const;
    // The row numbers under id, in order (for tests and for finding rows by place).
    std::vector<int> children(int id) const;

    // The plain title with '_' doubled (dbusmenu's mnemonic mark) and the indentation as spaces.
    static QString label(const menu::Item& item);

private:
    struct Node {
        int parent = 0;
        std::string key;
        QVariantMap properties;
        std::optional<services::StatusItem::Choice> choice;
        std::vector<int> children;
        std::size_t iconKey = 0;
        QByteArray iconPng;
    };

    void applyChildren(int parentId, const std::string& parentKey, const std::vector<menu::Item>& items,
                       DBusMenuUpdate& update, std::vector<int>& reshaped);
    void updateChildren(int parentId, const std::string& parentKey, const std::vector<menu::Item>& items,
                        DBusMenuUpdate& update);
    int place(const std::string& key, int parentId, bool& fresh);
    QVariantMap rowProperties(const menu::Item& item, Node& node) const;
    void dropUnseen();
    int commonParent(const std::vector<int>& ids) const;
    static void diff(int id, const QVariantMap& before, const QVariantMap& after, DBusMenuUpdate& update);

    std::unordered_map<int, Node> nodes_;
    std::unordered_map<std::string, int> ids_;
    std::unordered_set<int> seen_;
    int nextId_ = 1;
    unsigned revision_ = 1;
};

} // namespace platform
