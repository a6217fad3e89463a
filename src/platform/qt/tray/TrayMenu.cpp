#include "platform/qt/tray/TrayMenu.h"

#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/tray/EntryRowsView.h"
#include "platform/qt/tray/MenuToolTips.h"
#include "platform/qt/tray/TrayTitles.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QWidgetAction>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

// The id of the root row that stands for the listed entries; the tree's own ids have no spaces.
constexpr std::string_view kListId = "entry list";

bool isEntry(const menu::Item& item) {
    return item.id.starts_with("entry/");
}

// An entry's rows share the id up to its last slash.
std::string_view groupOf(const menu::Item& item) {
    const std::string_view id = item.id;
    return id.substr(0, id.rfind('/') + 1);
}

// The rows an entry's rows are read with: what its disabled rows show (due date, countdown, when it
// last fired), for each of its enabled rows. An entry's rows share the id up to its last slash.
std::vector<QString> entryDescriptions(const std::vector<menu::Item>& items, std::size_t begin,
                                       std::size_t end) {
    std::vector<QString> descriptions(end - begin);
    for (std::size_t first = begin; first < end;) {
        const std::string_view group = groupOf(items[first]);
        std::size_t last = first;
        QString text;
        for (; last < end && groupOf(items[last]) == group; ++last) {
            const menu::Item& item = items[last];
            if (item.isSeparator() || item.enabled() || item.title.empty())
                continue;
            if (!text.isEmpty())
                text += QStringLiteral("; ");
            text += QString::fromStdString(item.title);
        }
        for (std::size_t i = first; i < last; ++i)
            if (!items[i].isSeparator() && items[i].enabled())
                descriptions[i - begin] = text;
        first = last;
    }
    return descriptions;
}

// The rows of one entry among an entries' run, [begin, end), with its queue index: its reminder row's.
struct EntryGroup {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::optional<std::size_t> entry;
};

std::vector<EntryGroup> entryGroups(const std::vector<menu::Item>& items, std::size_t begin,
                                    std::size_t end) {
    std::vector<EntryGroup> groups;
    for (std::size_t first = begin; first < end;) {
        EntryGroup& group = groups.emplace_back();
        group.begin = first;
        const std::string_view id = groupOf(items[first]);
        for (group.end = first; group.end < end && groupOf(items[group.end]) == id; ++group.end) {
            const menu::Item& item = items[group.end];
            if (item.action == menu::Action::showReminder && item.tag >= 0)
                group.entry = static_cast<std::size_t>(item.tag);
        }
        first = group.end;
    }
    return groups;
}

// Enough to tell whether a submenu's rows changed; the entries' submenus have no deeper levels.
bool sameRows(const std::vector<menu::Item>& a, const std::vector<menu::Item>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const menu::Item& x, const menu::Item& y) {
        return x.id == y.id && x.title == y.title && x.kind == y.kind && x.action == y.action &&
               x.tag == y.tag && x.reminderUUID == y.reminderUUID && x.checked == y.checked &&
               x.toolTip == y.toolTip && x.submenu.size() == y.submenu.size();
    });
}

} // namespace

// One row's action with what was last set on it, so unchanged properties are never touched.
struct TrayMenu::Row {
    std::string id;
    QAction* action = nullptr; // a child of the menu that shows it
    QString text;
    QString toolTip;
    std::size_t iconKey = 0;
    QString fontKey;
    services::StatusItem::Choice choice;
    std::unique_ptr<Level> sub;
    bool listed = false; // the action holds the entries' list

    ~Row();
};

// One row of the entries' list with what was last shown of it.
struct TrayMenu::Listed {
    std::string id;
    services::StatusItem::Choice choice;
    ListedRow look;
    std::size_t iconKey = 0;
    QString fontKey;
    std::vector<menu::Item> submenu;
    std::unique_ptr<Level> sub; // made when the submenu first opens
};

struct TrayMenu::Level {
    QMenu* menu = nullptr;
    std::unique_ptr<QMenu> owned; // submenus; the root menu belongs to TrayMenu
    std::vector<std::unique_ptr<Row>> rows;
    // A submenu that was never shown holds no actions, only the rows it is to show.
    bool filled = true;
    std::vector<menu::Item> pending;
};

class TrayMenu::LayoutBatch : public QObject {
public:
    void hold(QMenu& menu) {
        if (!menu.isVisible() || held_.contains(&menu))
            return;
        held_.append(&menu);
        menu.installEventFilter(this);
    }
    // Lays every held menu out once.
    void release() {
        const QList<QPointer<QMenu>> held = std::exchange(held_, {});
        for (const QPointer<QMenu>& menu : held) {
            if (!menu)
                continue;
            menu->removeEventFilter(this);
            if (changed_.contains(menu.data()) && !menu->actions().isEmpty()) {
                QActionEvent event(QEvent::ActionChanged, menu->actions().constFirst());
                QCoreApplication::sendEvent(menu.data(), &event);
            }
        }
        changed_.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ActionChanged)
            return false;
        changed_.insert(watched);
        return true;
    }

private:
    QList<QPointer<QMenu>> held_;
    QSet<QObject*> changed_;
};

TrayMenu::Row::~Row() {
    if (sub && action)
        action->setMenu(static_cast<QMenu*>(nullptr));
}

TrayMenu::TrayMenu(bool plainTitles)
    : plainTitles_(plainTitles), menu_(std::make_unique<QMenu>()), batch_(std::make_unique<LayoutBatch>()),
      root_(std::make_unique<Level>()) {
    root_->menu = menu_.get();
    menu_->setToolTipsVisible(true);
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] {
        guarded("the tray menu opening", [this] {
            if (onAboutToShow_)
                onAboutToShow_();
        });
    });
    watch(*menu_);
    QObject::connect(menu_.get(), &QMenu::aboutToHide, menu_.get(), [this] {
        guarded("the tray menu closing", [this] {
            if (onClosed_)
                onClosed_();
        });
    });
}

void TrayMenu::setAboutToShowHandler(std::function<void()> handler) {
    onAboutToShow_ = std::move(handler);
}

TrayMenu::~TrayMenu() {
    root_.reset(); // rows detach their submenus while the root menu still holds their actions
}

void TrayMenu::setChoiceHandler(std::function<void(const services::StatusItem::Choice&)> handler) {
    handler_ = std::move(handler);
}

QString TrayMenu::actionText(const menu::Item& item) {
    QString text = QString::fromStdString(item.title);
    text.replace(u'&', QStringLiteral("&&"));
    if (item.indentation > 0)
        text.prepend(QString(item.indentation * 4, u' '));
    if (!item.shortcut.empty()) // what follows a tab is QMenu's shortcut column
        text += u'\t' + QString::fromStdString(item.shortcut);
    return text;
}

namespace {

// Where the entries' rows stand among the root's rows: the first run of them.
std::pair<std::size_t, std::size_t> entryRun(const std::vector<menu::Item>& items) {
    const auto begin = std::find_if(items.begin(), items.end(), isEntry);
    const auto end = std::find_if_not(begin, items.end(), isEntry);
    return {static_cast<std::size_t>(begin - items.begin()), static_cast<std::size_t>(end - items.begin())};
}

// The root's rows with one row standing for the entries' run.
std::vector<menu::Item> withListRow(const std::vector<menu::Item>& items, std::size_t begin,
                                    std::size_t end) {
    std::vector<menu::Item> rows;
    rows.reserve(items.size() - (end - begin) + 1);
    rows.insert(rows.end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(begin));
    rows.emplace_back().id = kListId;
    rows.insert(rows.end(), items.begin() + static_cast<std::ptrdiff_t>(end), items.end());
    return rows;
}

} // namespace

void TrayMenu::apply(const menu::Item& root) {
    stats_ = {};
    const auto [begin, end] = entryRun(root.submenu);
    if (!listedEntries_ || begin == end) {
        if (list_)
            releaseList();
        applyLevel(*root_, root.submenu);
    } else {
        applyLevel(*root_, withListRow(root.submenu, begin, end));
        applyList(root.submenu, begin, end, false);
    }
    batch_->release();
}

bool TrayMenu::updateInPlace(const menu::Item& root) {
    stats_ = {};
    const auto [begin, end] = entryRun(root.submenu);
    bool complete = false;
    if (!list_) {
        complete = updateLevel(*root_, root.submenu);
    } else if (begin == end) {
        updateLevel(*root_, root.submenu);
    } else {
        complete = updateLevel(*root_, withListRow(root.submenu, begin, end));
        complete = applyList(root.submenu, begin, end, true) && complete;
    }
    batch_->release();
    return complete;
}

std::optional<std::pair<std::size_t, std::size_t>> TrayMenu::entriesInSight(std::size_t margin) const {
    if (!list_ || !list_->isVisible() || entryFirst_.size() < 2 || entryFirst_.back() != list_->rowCount())
        return std::nullopt;
    const auto [first, last] = list_->rowsInSight();
    if (first >= last)
        return std::nullopt;
    const std::size_t low = entryOfRow(first);
    const std::size_t high = entryOfRow(last - 1);
    return std::pair{low > margin ? low - margin : 0, high + margin + 1};
}

std::size_t TrayMenu::entryOfRow(std::size_t row) const {
    const auto above = std::upper_bound(entryFirst_.begin(), entryFirst_.end() - 1, row);
    return static_cast<std::size_t>(above - entryFirst_.begin()) - 1;
}

void TrayMenu::setListedEntries(bool listed) {
    if (listed == listedEntries_)
        return;
    release();
    listedEntries_ = listed;
}

void TrayMenu::fitInto(int height) {
    if (!list_)
        return;
    auto relayout = [this] {
        QActionEvent event(QEvent::ActionChanged, list_->action());
        QCoreApplication::sendEvent(menu_.get(), &event);
    };
    relayout();
    const int others = menu_->sizeHint().height() - list_->sizeHint().height();
    list_->setHeightLimit(height - others);
    relayout();
}

ListedRow TrayMenu::listedRow(const menu::Item& item, const QString& description, std::size_t& iconKey,
                              QString& fontKey) {
    ListedRow row;
    row.separator = item.isSeparator();
    iconKey = 0;
    fontKey.clear();
    if (row.separator)
        return row;
    if (item.styledTitle) {
        const TitleImage image = firstTitleImage(*item.styledTitle);
        row.icon = image.icon;
        iconKey = image.key;
        if (!plainTitles_)
            row.font = firstTitleFont(*item.styledTitle);
        fontKey = row.font ? row.font->toString() : QString();
    }
    row.text = actionText(item);
    row.toolTip = QString::fromStdString(item.toolTip);
    // The entry's own description goes by the minute; the rows beside it, which it stands for, by the
    // second.
    row.description =
        item.accessibleDescription.empty() ? description : QString::fromStdString(item.accessibleDescription);
    row.accessibleName = QString::fromStdString(item.accessibleName);
    row.enabled = item.enabled();
    row.checked = item.checked;
    row.hasSubmenu = !item.submenu.empty();
    return row;
}

// Applies the entries' run to the list. Whole: the list takes the run's rows. In place (the menu is
// open): the rows whose id stands where it stood change their look; false when rows came, went or moved.
bool TrayMenu::applyList(const std::vector<menu::Item>& items, std::size_t begin, std::size_t end,
                         bool inPlace) {
    if (!list_)
        return false;
    const std::size_t rows = end - begin;
    const std::vector<QString> descriptions = entryDescriptions(items, begin, end);
    bool same = rows == listed_.size();
    for (std::size_t i = 0; same && i < rows; ++i)
        same = listed_[i] && listed_[i]->id == items[begin + i].id;
    if (!same && !inPlace) {
        std::vector<ListedRow> looks;
        looks.reserve(rows);
        stats_.removed += listed_.size();
        listed_ = std::vector<std::unique_ptr<Listed>>(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            const menu::Item& item = items[begin + i];
            listed_[i] = std::make_unique<Listed>();
            Listed& row = *listed_[i];
            row.id = item.id;
            row.choice = {item.action, item.tag, item.reminderUUID};
            row.look = listedRow(item, descriptions[i], row.iconKey, row.fontKey);
            row.submenu = item.submenu;
            looks.push_back(row.look);
        }
        stats_.inserted += rows;
        makeEntryRows_ = {};
        entryFirst_.clear();
        for (const EntryGroup& group : entryGroups(items, begin, end))
            entryFirst_.push_back(group.begin - begin);
        entryFirst_.push_back(rows);
        list_->setRows(std::move(looks));
        QActionEvent event(QEvent::ActionChanged, list_->action());
        QCoreApplication::sendEvent(menu_.get(), &event);
        return true;
    }
    // Only the entries in sight (far fewer rows than the list holds): their rows are found where the
    // window began, in order, so a tick costs what is in sight, not the whole queue.
    if (!same && inPlace && (makeEntryRows_ || rows * 2 < listed_.size()))
        return applyWindow(items, begin, end, descriptions);
    std::unordered_map<std::string_view, std::size_t> byId;
    if (!same)
        for (std::size_t i = begin; i < end; ++i)
            byId.try_emplace(items[i].id, i);
    for (std::size_t i = 0; i < listed_.size(); ++i) {
        if (!listed_[i])
            continue;
        Listed& row = *listed_[i];
        std::size_t at = begin + i;
        if (!same) {
            auto found = byId.find(row.id);
            if (found == byId.end())
                continue;
            at = found->second;
        }
        const menu::Item& item = items[at];
        updateListed(i, item, descriptions[at - begin], inPlace, same);
    }
    return same;
}

// One listed row brought to its item where it stands; `same` turns false where only a whole apply can
// follow the item.
void TrayMenu::updateListed(std::size_t i, const menu::Item& item, const QString& description, bool inPlace,
                            bool& same) {
    Listed& row = *listed_[i];
    if (item.isSeparator() != row.look.separator) {
        same = false;
        return;
    }
    row.choice = {item.action, item.tag, item.reminderUUID};
    std::size_t iconKey = 0;
    QString fontKey;
    ListedRow look = listedRow(item, description, iconKey, fontKey);
    bool changed = false;
    auto note = [&](bool differs, std::size_t& counter) {
        if (differs) {
            changed = true;
            count(counter);
        }
    };
    note(look.text != row.look.text, stats_.textChanges);
    note(look.toolTip != row.look.toolTip, stats_.toolTipChanges);
    // Follows the rows it is made of, whose changes are counted there.
    changed =
        changed || look.description != row.look.description || look.accessibleName != row.look.accessibleName;
    note(look.enabled != row.look.enabled, stats_.enabledChanges);
    note(look.checked != row.look.checked, stats_.checkChanges);
    note(iconKey != row.iconKey, stats_.iconChanges);
    note(fontKey != row.fontKey, stats_.fontChanges);
    note(look.hasSubmenu != row.look.hasSubmenu, stats_.submenuChanges);
    if (look.hasSubmenu != row.look.hasSubmenu)
        same = false; // its height and look may stay, but its submenu waits for a whole apply
    if (changed) {
        row.look = look;
        row.iconKey = iconKey;
        row.fontKey = fontKey;
        list_->setRow(i, std::move(look));
    }
    if (!sameRows(row.submenu, item.submenu)) {
        row.submenu = item.submenu;
        if (row.sub && row.sub->filled && !item.submenu.empty())
            same = (inPlace ? updateLevel(*row.sub, item.submenu)
                            : (applyLevel(*row.sub, item.submenu), true)) &&
                   same;
        else if (row.sub)
            row.sub->pending = item.submenu;
    }
}

// The rows of a window of entries (entriesInSight), each entry's found where its rows stand; rows not
// made yet are made from them. The list's other rows keep their look; false, so the next showing is a
// whole apply.
bool TrayMenu::applyWindow(const std::vector<menu::Item>& items, std::size_t begin, std::size_t end,
                           const std::vector<QString>& descriptions) {
    bool same = false;
    for (const EntryGroup& group : entryGroups(items, begin, end))
        if (group.entry)
            placeEntry(*group.entry, items, group.begin, group.end, &descriptions[group.begin - begin], true,
                       same);
    return false;
}

// An entry's rows items[begin, end) where the list has its rows. Made rows are updated where their id
// stands among the entry's (a firing that moved an entry leaves them for the next showing); rows not made
// yet take them, however many they turn out to be. descriptions: those of items[begin, end).
void TrayMenu::placeEntry(std::size_t entry, const std::vector<menu::Item>& items, std::size_t begin,
                          std::size_t end, const QString* descriptions, bool inPlace, bool& same) {
    if (entry + 1 >= entryFirst_.size() || begin >= end)
        return;
    const std::size_t first = entryFirst_[entry];
    const std::size_t count = entryFirst_[entry + 1] - first;
    const std::size_t rows = end - begin;
    if (listed_[first]) {
        // Each row found by its id among the entry's: a row that came or went (its last firing's line)
        // leaves the others current.
        std::size_t from = first;
        for (std::size_t k = 0; k < rows; ++k) {
            std::size_t found = from;
            while (found < first + count && (!listed_[found] || listed_[found]->id != items[begin + k].id))
                ++found;
            if (found == first + count)
                continue;
            updateListed(found, items[begin + k], descriptions[k], inPlace, same);
            from = found + 1;
        }
        return;
    }
    std::vector<std::unique_ptr<Listed>> made(rows);
    std::vector<ListedRow> looks;
    looks.reserve(rows);
    for (std::size_t k = 0; k < rows; ++k) {
        const menu::Item& item = items[begin + k];
        made[k] = std::make_unique<Listed>();
        Listed& row = *made[k];
        row.id = item.id;
        row.choice = {item.action, item.tag, item.reminderUUID};
        row.look = listedRow(item, descriptions[k], row.iconKey, row.fontKey);
        row.submenu = item.submenu;
        looks.push_back(row.look);
    }
    const auto at = listed_.begin() + static_cast<std::ptrdiff_t>(first);
    if (rows == count) {
        std::move(made.begin(), made.end(), at);
    } else {
        // Not the rows its shape told (its rows could not be made): the entries after it move.
        listed_.erase(at, at + static_cast<std::ptrdiff_t>(count));
        listed_.insert(listed_.begin() + static_cast<std::ptrdiff_t>(first),
                       std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        for (std::size_t e = entry + 1; e < entryFirst_.size(); ++e)
            entryFirst_[e] = entryFirst_[e] + rows - count;
    }
    list_->fillRows(first, count, std::move(looks));
}

// The view is about to show rows [first, last) that are not made yet: the entries they belong to are
// made, with a margin either side, so a scroll of a few rows finds them ready.
void TrayMenu::makeRows(std::size_t first, std::size_t last) {
    if (!makeEntryRows_ || entryFirst_.size() < 2 || first >= last || last > entryFirst_.back())
        return;
    constexpr std::size_t kMargin = 20;
    const std::size_t entries = entryFirst_.size() - 1;
    const std::size_t low = entryOfRow(first);
    const std::size_t from = low > kMargin ? low - kMargin : 0;
    const std::size_t to = std::min(entries, entryOfRow(last - 1) + kMargin + 1);
    const TrayMenuStats kept = stats_; // making rows is no change of the last tree's application
    for (std::size_t e = from; e < to;) {
        while (e < to && listed_[entryFirst_[e]])
            ++e;
        std::size_t runEnd = e;
        while (runEnd < to && !listed_[entryFirst_[runEnd]])
            ++runEnd;
        if (e < runEnd)
            makeEntries(e, runEnd);
        e = runEnd;
    }
    stats_ = kept;
}

void TrayMenu::makeEntries(std::size_t first, std::size_t last) {
    const std::vector<menu::Item> items = makeEntryRows_(first, last);
    const std::vector<QString> descriptions = entryDescriptions(items, 0, items.size());
    bool same = true;
    for (const EntryGroup& group : entryGroups(items, 0, items.size()))
        if (group.entry && *group.entry >= first && *group.entry < last)
            placeEntry(*group.entry, items, group.begin, group.end, &descriptions[group.begin], false, same);
}

void TrayMenu::applySparse(const services::StatusItem::SparseMenu& sparse) {
    if (!listedEntries_ || sparse.shapes.empty() || !sparse.rows) {
        menu::Item root = sparse.root;
        if (!sparse.shapes.empty() && sparse.rows) {
            std::vector<menu::Item> rows = sparse.rows(0, sparse.shapes.size());
            root.submenu.insert(root.submenu.end(), std::make_move_iterator(rows.begin()),
                                std::make_move_iterator(rows.end()));
        }
        apply(root);
        return;
    }
    stats_ = {};
    const std::vector<menu::Item>& items = sparse.root.submenu;
    applyLevel(*root_, withListRow(items, items.size(), items.size()));
    entryFirst_.assign(sparse.shapes.size() + 1, 0);
    for (std::size_t e = 0; e < sparse.shapes.size(); ++e)
        entryFirst_[e + 1] = entryFirst_[e] + sparse.shapes[e].rows;
    const std::size_t rows = entryFirst_.back();
    stats_.removed += listed_.size();
    listed_ = std::vector<std::unique_ptr<Listed>>(rows); // none made: no room for rows never seen
    std::vector<ListedRow> looks(rows);
    for (std::size_t e = 0; e < sparse.shapes.size(); ++e) {
        const menu::EntryShape shape = sparse.shapes[e];
        int reminderRow = -1;
        for (int k = 0; k < shape.rows; ++k) {
            ListedRow& look = looks[entryFirst_[e] + static_cast<std::size_t>(k)];
            look.pending = true;
            look.separator = (shape.separators >> k & 1u) != 0;
            if (!look.separator)
                reminderRow = k;
        }
        if (reminderRow >= 0)
            looks[entryFirst_[e] + static_cast<std::size_t>(reminderRow)].enabled = true;
    }
    stats_.inserted += rows;
    makeEntryRows_ = sparse.rows;
    list_->setRows(std::move(looks));
    std::vector<std::size_t> widest = sparse.widest;
    std::sort(widest.begin(), widest.end());
    for (std::size_t e : widest)
        if (e < sparse.shapes.size() && !listed_[entryFirst_[e]])
            makeEntries(e, e + 1);
    // And those the menu opens on, so that the list has its width even when no entry is long.
    makeRows(0, std::min<std::size_t>(rows, 64));
    list_->measureWidth();
    QActionEvent event(QEvent::ActionChanged, list_->action());
    QCoreApplication::sendEvent(menu_.get(), &event);
    batch_->release();
}

QMenu* TrayMenu::listedSubmenu(std::size_t index) {
    if (index >= listed_.size() || !listed_[index] || listed_[index]->submenu.empty())
        return nullptr;
    Listed& row = *listed_[index];
    if (!row.sub)
        row.sub = makeSubmenu();
    if (!row.sub->filled)
        row.sub->pending = row.submenu;
    fill(*row.sub);
    return row.sub->menu;
}

void TrayMenu::releaseList() {
    auto& rows = root_->rows;
    auto found = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row->listed; });
    if (found != rows.end()) {
        QAction* action = (*found)->action;
        rows.erase(found);
        menu_->removeAction(action);
        delete action; // and the list with it
    }
    list_ = nullptr;
    listed_ =
        std::vector<std::unique_ptr<Listed>>(); // clear() would keep room for every entry of the last showing
    entryFirst_ = {};
    makeEntryRows_ = {};
}

void TrayMenu::hold(QMenu& menu) {
    batch_->hold(menu);
}

void TrayMenu::release() {
    for (auto& row : root_->rows) {
        QAction* action = row->action;
        row.reset(); // detaches and deletes its submenu first
        menu_->removeAction(action);
        delete action;
    }
    root_->rows.clear();
    list_ = nullptr; // deleted with its action
    listed_ = std::vector<std::unique_ptr<Listed>>();
    entryFirst_ = {};
    makeEntryRows_ = {};
}

bool TrayMenu::empty() const {
    return root_->rows.empty();
}

bool TrayMenu::updateLevel(Level& level, const std::vector<menu::Item>& items) {
    if (!level.filled) {
        level.pending = items;
        return true;
    }
    hold(*level.menu);
    bool complete = items.size() == level.rows.size();
    std::unordered_map<std::string_view, const menu::Item*> byId;
    auto find = [&](std::size_t i) -> const menu::Item* {
        const std::string& id = level.rows[i]->id;
        if (i < items.size() && items[i].id == id)
            return &items[i];
        complete = false;
        if (byId.empty())
            for (const auto& item : items)
                byId.try_emplace(item.id, &item);
        auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    };
    for (std::size_t i = 0; i < level.rows.size(); ++i) {
        Row& row = *level.rows[i];
        const menu::Item* item = find(i);
        if (row.listed)
            continue;
        if (!item || item->isSeparator() != row.action->isSeparator()) {
            complete = false;
            continue;
        }
        row.choice = {item->action, item->tag, item->reminderUUID};
        if (item->isSeparator())
            continue;
        updateLook(row, *item);
        if (row.sub && !item->submenu.empty())
            complete = updateLevel(*row.sub, item->submenu) && complete;
        else if (static_cast<bool>(row.sub) != !item->submenu.empty())
            complete = false;
    }
    return complete;
}

void TrayMenu::fill(Level& level) {
    if (level.filled)
        return;
    level.filled = true;
    const TrayMenuStats kept = stats_; // filling is no change of the last tree's application
    std::vector<menu::Item> items = std::move(level.pending);
    level.pending.clear();
    applyLevel(level, items);
    batch_->release();
    stats_ = kept;
}

void TrayMenu::setOpenHandlers(std::function<void()> activity, std::function<void()> closed) {
    onActivity_ = std::move(activity);
    onClosed_ = std::move(closed);
}

void TrayMenu::watch(QMenu& menu) {
    auto activity = [this] {
        guarded("the tray menu", [this] {
            if (onActivity_)
                onActivity_();
        });
    };
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, activity);
    QObject::connect(&menu, &QMenu::hovered, &menu, activity);
    showToolTipsOnHover(menu);
}

void TrayMenu::applyLevel(Level& level, const std::vector<menu::Item>& items) {
    hold(*level.menu);
    if (!level.rows.empty())
        removeVanished(level, items);
    for (std::size_t i = 0; i < items.size(); ++i)
        placeRow(level, i, items[i]);
}

// Rows whose id no longer occurs (as often as it did) go first, so every later step only matches,
// moves or inserts.
void TrayMenu::removeVanished(Level& level, const std::vector<menu::Item>& items) {
    std::unordered_map<std::string_view, std::size_t> wanted;
    for (const auto& item : items)
        ++wanted[item.id];
    auto& rows = level.rows;
    for (auto it = rows.begin(); it != rows.end();) {
        auto found = wanted.find((*it)->id);
        if (found != wanted.end() && found->second > 0) {
            --found->second;
            ++it;
            continue;
        }
        QAction* action = (*it)->action;
        it = rows.erase(it); // detaches its submenu first
        level.menu->removeAction(action);
        delete action;
        ++stats_.removed;
    }
}

void TrayMenu::placeRow(Level& level, std::size_t index, const menu::Item& item) {
    auto& rows = level.rows;
    auto match = std::find_if(rows.begin() + static_cast<std::ptrdiff_t>(index), rows.end(),
                              [&](const auto& row) { return row->id == item.id; });
    QAction* before = index < rows.size() ? rows[index]->action : nullptr;
    if (match == rows.end()) {
        auto row = makeRow(*level.menu, item);
        level.menu->insertAction(before, row->action);
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(index), std::move(row));
        ++stats_.inserted;
        // Filling a new action is part of its insertion, not a change of a live one.
        bool wasQuiet = std::exchange(quiet_, true);
        updateRow(*rows[index], item);
        quiet_ = wasQuiet;
        return;
    } else if (match != rows.begin() + static_cast<std::ptrdiff_t>(index)) {
        auto row = std::move(*match);
        rows.erase(match);
        level.menu->removeAction(row->action);
        level.menu->insertAction(before, row->action);
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(index), std::move(row));
        ++stats_.moved;
    }
    updateRow(*rows[index], item);
}

std::unique_ptr<TrayMenu::Row> TrayMenu::makeRow(QMenu& owner, const menu::Item& item) {
    auto row = std::make_unique<Row>();
    row->id = item.id;
    if (item.id == kListId) {
        EntryRowsView::Handlers handlers;
        handlers.choose = [this](std::size_t index) {
            if (index >= listed_.size() || !listed_[index])
                return;
            const services::StatusItem::Choice choice = listed_[index]->choice; // as for an action
            guarded("a menu command", [this, &choice] {
                if (handler_)
                    handler_(choice);
            });
        };
        handlers.submenu = [this](std::size_t index) { return listedSubmenu(index); };
        handlers.make = [this](std::size_t first, std::size_t last) {
            guarded("the menu's rows", [&] { makeRows(first, last); });
        };
        handlers.activity = [this] {
            if (onActivity_)
                onActivity_();
        };
        list_ = new EntryRowsView(owner, std::move(handlers));
        row->action = list_->action();
        row->listed = true;
        return row;
    }
    row->action = new QAction(&owner);
    row->action->setSeparator(item.isSeparator());
    Row* raw = row.get();
    QObject::connect(row->action, &QAction::triggered, row->action, [this, raw] {
        // A copy: the command may ask a question, in whose loop the tick updates this row in place.
        const services::StatusItem::Choice choice = raw->choice;
        // A submenu of the entries' list closes only itself: the menu goes before the command runs.
        if (menu_->isVisible())
            menu_->hide();
        guarded("a menu command", [this, &choice] {
            if (handler_)
                handler_(choice);
        });
    });
    return row;
}

void TrayMenu::updateRow(Row& row, const menu::Item& item) {
    if (row.listed)
        return;
    row.choice = {item.action, item.tag, item.reminderUUID};
    if (row.action->isSeparator() != item.isSeparator()) {
        row.action->setSeparator(item.isSeparator());
        count(stats_.kindChanges);
    }
    if (item.isSeparator()) {
        updateSubmenu(row, menu::Item{});
        return;
    }
    updateLook(row, item);
    updateSubmenu(row, item);
}

void TrayMenu::updateLook(Row& row, const menu::Item& item) {
    QAction& action = *row.action;
    QString text = actionText(item);
    if (text != row.text || action.text() != text) {
        action.setText(text);
        row.text = text;
        count(stats_.textChanges);
    }
    if (action.isEnabled() != item.enabled()) {
        action.setEnabled(item.enabled());
        count(stats_.enabledChanges);
    }
    // Qt flips a checkable action when chosen: compare with the action, not with what was set.
    if (action.isCheckable() != item.checked || action.isChecked() != item.checked) {
        action.setCheckable(item.checked);
        action.setChecked(item.checked);
        count(stats_.checkChanges);
    }
    QString toolTip = QString::fromStdString(item.toolTip);
    if (toolTip != row.toolTip) {
        action.setToolTip(toolTip);
        row.toolTip = toolTip;
        count(stats_.toolTipChanges);
    }
    TitleImage image = item.styledTitle ? firstTitleImage(*item.styledTitle) : TitleImage{};
    if (image.key != row.iconKey) {
        action.setIcon(image.icon);
        row.iconKey = image.key;
        count(stats_.iconChanges);
    }
    std::optional<QFont> font =
        (!plainTitles_ && item.styledTitle) ? firstTitleFont(*item.styledTitle) : std::nullopt;
    QString fontKey = font ? font->toString() : QString();
    if (fontKey != row.fontKey) {
        action.setFont(font ? *font : QFont());
        row.fontKey = fontKey;
        count(stats_.fontChanges);
    }
}

void TrayMenu::updateSubmenu(Row& row, const menu::Item& item) {
    if (item.submenu.empty()) {
        if (row.sub) {
            row.action->setMenu(static_cast<QMenu*>(nullptr));
            row.sub.reset();
            count(stats_.submenuChanges);
        }
        return;
    }
    if (!row.sub) {
        row.sub = makeSubmenu();
        row.action->setMenu(row.sub->menu);
        count(stats_.submenuChanges);
    }
    if (row.sub->filled)
        applyLevel(*row.sub, item.submenu);
    else
        row.sub->pending = item.submenu;
}

} // namespace platform

namespace platform {

std::unique_ptr<TrayMenu::Level> TrayMenu::makeSubmenu() {
    auto level = std::make_unique<Level>();
    level->owned = std::make_unique<QMenu>();
    level->menu = level->owned.get();
    level->menu->setToolTipsVisible(true);
    level->filled = false;
    Level* raw = level.get();
    // Before Qt lays the submenu out, so the rows made here are the ones it shows.
    QObject::connect(level->menu, &QMenu::aboutToShow, level->menu,
                     [this, raw] { guarded("a submenu opening", [this, raw] { fill(*raw); }); });
    watch(*level->menu);
    return level;
}

} // namespace platform
