/*
 * Keeps the menu as numbered rows and works out what a new tree changes for the host. apply()
 * walks the tree, finds each item's row by a key made from its place, records changed properties
 * and child lists, then drops the rows it did not meet; updateInPlace() makes a similar walk but
 * only refreshes rows that exist. Three containers have to agree: nodes_ holds rows by id, ids_
 * leads from key to id, and seen_ holds the ids met by the latest apply(). Row 0 is the root,
 * which has no key and is there from construction on.
 */
#include "platform/qt/tray/DBusMenuModel.h"

#include "platform/qt/tray/TrayTitles.h"

#include <QBuffer>
#include <QPixmap>
#include <algorithm>

namespace platform {

namespace {

const QString kChildrenDisplay = QStringLiteral("children-display");

// A null pixmap cannot be saved, so the bytes stay empty and rowProperties() then leaves the icon
// out.
QByteArray pngOf(const QIcon& icon) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    icon.pixmap(16, 16).save(&buffer, "PNG");
    return bytes;
}

} // namespace

DBusMenuModel::DBusMenuModel() {
    // The walks start at the root's submenu and do not set the root's own properties, so they are
    // set here and release() carries them over.
    nodes_[0].properties = {{kChildrenDisplay, QStringLiteral("submenu")}};
}

QString DBusMenuModel::label(const menu::Item& item) {
    QString text = QString::fromStdString(item.title);
    // dbusmenu reads a single underscore as the mark of an access key, so a literal one is
    // doubled: "a_b" goes out as "a__b". An indentation of 2 puts 8 spaces in front.
    text.replace(u'_', QStringLiteral("__"));
    if (item.indentation > 0)
        text.prepend(QString(item.indentation * 4, u' '));
    return text;
}

DBusMenuUpdate DBusMenuModel::apply(const menu::Item& root) {
    DBusMenuUpdate update;
    std::vector<int> reshaped;
    seen_.clear();
    // The root does not pass through place(), so it is marked by hand; otherwise dropUnseen()
    // would erase it.
    seen_.insert(0);
    applyChildren(0, std::string(), root.submenu, update, reshaped);
    // Every id in reshaped was met on this walk and so outlives the clean-up, which leaves
    // commonParent() whole parent chains to follow.
    dropUnseen();
    if (!reshaped.empty()) {
        update.layoutParent = commonParent(reshaped);
        // Changed properties alone do not raise the revision; it counts changes of layout only.
        ++revision_;
    }
    return update;
}

DBusMenuUpdate DBusMenuModel::updateInPlace(const menu::Item& root) {
    DBusMenuUpdate update;
    updateChildren(0, std::string(), root.submenu, update);
    return update;
}

void DBusMenuModel::release() {
    // The root is moved out before clear() destroys everything, then put back without children.
    // nextId_ is not reset, so an id the host still remembers is unknown afterwards and does not
    // point at a different row.
    Node root = std::move(nodes_[0]);
    root.children.clear();
    nodes_.clear();
    nodes_[0] = std::move(root);
    ids_.clear();
    seen_.clear();
    ++revision_;
}

void DBusMenuModel::updateChildren(int parentId, const std::string& parentKey,
                                   const std::vector<menu::Item>& items, DBusMenuUpdate& update) {
    std::unordered_map<std::string, int> occurrences;
    for (const menu::Item& item : items) {
        // The key has to be built exactly as in applyChildren(), or no row is found. The count
        // goes up for items that are skipped below as well, so that later items with the same id
        // keep their number.
        std::string key = parentKey + '\x1f' + item.id + '#' + std::to_string(occurrences[item.id]++) +
                          (item.isSeparator() ? "-" : "");
        auto found = ids_.find(key);
        if (found == ids_.end())
            continue;
        Node& node = nodes_.at(found->second);
        if (node.parent != parentId)
            continue;
        QVariantMap properties = rowProperties(item, node);
        // A submenu the host has not got yet stays out of sight until the next whole apply.
        if (properties.contains(kChildrenDisplay) != node.properties.contains(kChildrenDisplay))
            continue;
        diff(found->second, node.properties, properties, update);
        node.properties = std::move(properties);
        node.choice.reset();
        if (!item.isSeparator() && item.enabled())
            node.choice = services::StatusItem::Choice{item.action, item.tag, item.reminderUUID};
        if (!item.isSeparator())
            updateChildren(found->second, key, item.submenu, update);
    }
}

// A row's place is its parent's place, its id, how often that id came before among its siblings and
// whether it is a separator: a row that turns into a separator is a new row to the host.
void DBusMenuModel::applyChildren(int parentId, const std::string& parentKey,
                                  const std::vector<menu::Item>& items, DBusMenuUpdate& update,
                                  std::vector<int>& reshaped) {
    // Counts per sibling list: items with the ids a, b, a get keys ending in a#0, b#0 and a#1.
    // Putting another a in front therefore hands the existing rows on by position, and the last a
    // becomes the new row.
    std::unordered_map<std::string, int> occurrences;
    std::vector<int> ids;
    ids.reserve(items.size());
    for (const menu::Item& item : items) {
        std::string key = parentKey + '\x1f' + item.id + '#' + std::to_string(occurrences[item.id]++) +
                          (item.isSeparator() ? "-" : "");
        bool fresh = false;
        int id = place(key, parentId, fresh);
        Node& node = nodes_[id];
        QVariantMap properties = rowProperties(item, node);
        // A new row is not compared, as its id also changes its parent's child list: the host is
        // told of a new layout and gets the properties with it.
        if (!fresh)
            diff(id, node.properties, properties, update);
        node.properties = std::move(properties);
        // Cleared first, so a row that has been disabled does not keep its old command.
        node.choice.reset();
        if (!item.isSeparator() && item.enabled())
            node.choice = services::StatusItem::Choice{item.action, item.tag, item.reminderUUID};
        ids.push_back(id);
        // The walk goes into rows without a submenu too: one whose submenu has just emptied must
        // have its child list cleared and be reported as reshaped.
        static const std::vector<menu::Item> none;
        applyChildren(id, key, item.isSeparator() ? none : item.submenu, update, reshaped);
    }
    Node& parent = nodes_[parentId];
    // Order counts: going from rows 1, 2 to 2, 1 is a change of layout although no row came or
    // went.
    if (parent.children != ids) {
        parent.children = std::move(ids);
        reshaped.push_back(parentId);
    }
}

// Gives a row the same id for as long as its key keeps turning up. The 0 stored at first is only a
// placeholder, replaced at once for a new key, since 0 belongs to the root.
int DBusMenuModel::place(const std::string& key, int parentId, bool& fresh) {
    auto [found, inserted] = ids_.try_emplace(key, 0);
    fresh = inserted;
    if (inserted) {
        found->second = nextId_++;
        Node& node = nodes_[found->second];
        node.key = key;
        node.parent = parentId;
    }
    seen_.insert(found->second);
    return found->second;
}

// Builds the full set of properties each time, and leaves out what does not apply so that diff()
// can report it as removed. The node is passed in only for its cached icon.
QVariantMap DBusMenuModel::rowProperties(const menu::Item& item, Node& node) const {
    if (item.isSeparator())
        return {{QStringLiteral("type"), QStringLiteral("separator")}};
    QVariantMap properties{{QStringLiteral("label"), label(item)},
                           {QStringLiteral("enabled"), item.enabled()},
                           {QStringLiteral("visible"), true}};
    // An item that is checked but not checkable still gets its mark.
    if (item.checkable || item.checked) {
        properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), item.checked ? 1 : 0);
    }
    if (!item.accessibleDescription.empty())
        properties.insert(QStringLiteral("accessible-desc"),
                          QString::fromStdString(item.accessibleDescription));
    if (!item.submenu.empty())
        properties.insert(kChildrenDisplay, QStringLiteral("submenu"));
    if (!item.shortcut.empty()) {
        // dbusmenu's words for the keys: "Ctrl+Super+M" is [["Control", "Super", "M"]].
        QStringList keys = QString::fromStdString(item.shortcut).split(u'+');
        for (QString& key : keys)
            if (key == QLatin1String("Ctrl"))
                key = QStringLiteral("Control");
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(QList<QStringList>{keys}));
    }
    // Encoding the image again is the costly part: only when it changed.
    TitleImage image = item.styledTitle ? firstTitleImage(*item.styledTitle) : TitleImage{};
    // When the image goes away the key changes as well, so the old bytes are cleared and icon-data
    // drops out of the row.
    if (image.key != node.iconKey) {
        node.iconKey = image.key;
        node.iconPng = image.key ? pngOf(image.icon) : QByteArray();
    }
    if (!node.iconPng.isEmpty())
        properties.insert(QStringLiteral("icon-data"), node.iconPng);
    return properties;
}

// From {label: A, shortcut: S} to {label: B} the update gets label B as changed and shortcut as
// removed. Nothing is added for an equal row, which is how an unchanged tree ends in an empty
// update.
void DBusMenuModel::diff(int id, const QVariantMap& before, const QVariantMap& after,
                         DBusMenuUpdate& update) {
    QVariantMap changed;
    for (auto it = after.begin(); it != after.end(); ++it) {
        auto old = before.find(it.key());
        if (old == before.end() || old.value() != it.value())
            changed.insert(it.key(), it.value());
    }
    QStringList gone;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()))
            gone.append(it.key());
    if (!changed.isEmpty())
        update.updated.append({id, changed});
    if (!gone.isEmpty())
        update.removed.append({id, gone});
}

void DBusMenuModel::dropUnseen() {
    for (auto it = nodes_.begin(); it != nodes_.end();) {
        if (seen_.count(it->first)) {
            ++it;
            continue;
        }
        // The key is read from the node, so this comes before the node is erased. A key left
        // behind would make place() treat a dropped row as known.
        ids_.erase(it->second.key);
        it = nodes_.erase(it);
    }
}

// The nearest row that has every one of ids at or below it.
int DBusMenuModel::commonParent(const std::vector<int>& ids) const {
    // The path from the root down to a row: row 7 inside row 3 gives 0, 3, 7.
    auto chain = [this](int id) {
        std::vector<int> up{id};
        while (id != 0) {
            id = nodes_.at(id).parent;
            up.push_back(id);
        }
        std::reverse(up.begin(), up.end());
        return up;
    };
    // Needs at least one id; apply() calls this only when something was reshaped.
    std::vector<int> common = chain(ids.front());
    for (std::size_t i = 1; i < ids.size(); ++i) {
        std::vector<int> other = chain(ids[i]);
        // Only the shared beginning is kept: 0, 3, 7 and 0, 3, 9 leave 0, 3, so the answer is row
        // 3. Each path starts at 0, so at least the root remains.
        auto [mine, theirs] = std::mismatch(common.begin(), common.end(), other.begin(), other.end());
        common.erase(mine, common.end());
    }
    return common.back();
}

std::optional<DBusMenuLayoutItem> DBusMenuModel::layout(int id, int depth, const QStringList& names) const {
    auto found = nodes_.find(id);
    if (found == nodes_.end())
        return std::nullopt;
    DBusMenuLayoutItem item{id, properties(id, names), {}};
    // Depth 0 gives the row alone, 1 adds its children without theirs, and a negative depth has no
    // limit and is passed on as -1. The child's result can be dereferenced because child lists
    // name only rows that exist.
    if (depth != 0)
        for (int child : found->second.children)
            item.children.append(*layout(child, depth > 0 ? depth - 1 : -1, names));
    return item;
}

QVariantMap DBusMenuModel::properties(int id, const QStringList& names) const {
    auto found = nodes_.find(id);
    if (found == nodes_.end())
        return {};
    // An empty list of names asks for all properties. Otherwise names the row does not have are
    // left out without an error, and getProperty() in the exporter makes its own check for that.
    if (names.isEmpty())
        return found->second.properties;
    QVariantMap chosen;
    for (const QString& name : names)
        if (auto it = found->second.properties.find(name); it != found->second.properties.end())
            chosen.insert(name, it.value());
    return chosen;
}

// Empty for an unknown row and also for a separator or a disabled item, so a caller that must tell
// these apart asks contains() first.
std::optional<services::StatusItem::Choice> DBusMenuModel::choice(int id) const {
    auto found = nodes_.find(id);
    return found == nodes_.end() ? std::nullopt : found->second.choice;
}

std::vector<int> DBusMenuModel::children(int id) const {
    auto found = nodes_.find(id);
    return found == nodes_.end() ? std::vector<int>{} : found->second.children;
}

} // namespace platform
