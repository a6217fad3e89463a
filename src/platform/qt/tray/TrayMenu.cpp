#include "platform/qt/tray/TrayMenu.h"

#include "platform/qt/system/EntryGuard.h"
#include "platform/qt/tray/MenuToolTips.h"
#include "platform/qt/tray/TrayTitles.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform {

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

    ~Row();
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

void TrayMenu::apply(const menu::Item& root) {
    stats_ = {};
    applyLevel(*root_, root.submenu);
    batch_->release();
}

bool TrayMenu::updateInPlace(const menu::Item& root) {
    stats_ = {};
    const bool complete = updateLevel(*root_, root.submenu);
    batch_->release();
    return complete;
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
    row->action = new QAction(&owner);
    row->action->setSeparator(item.isSeparator());
    Row* raw = row.get();
    QObject::connect(row->action, &QAction::triggered, row->action, [this, raw] {
        // A copy: the command may ask a question, in whose loop the tick updates this row in place.
        const services::StatusItem::Choice choice = raw->choice;
        guarded("a menu command", [this, &choice] {
            if (handler_)
                handler_(choice);
        });
    });
    return row;
}

void TrayMenu::updateRow(Row& row, const menu::Item& item) {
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
        row.sub = std::make_unique<Level>();
        row.sub->owned = std::make_unique<QMenu>();
        row.sub->menu = row.sub->owned.get();
        row.sub->menu->setToolTipsVisible(true);
        row.sub->filled = false;
        Level* level = row.sub.get();
        // Before Qt lays the submenu out, so the rows made here are the ones it shows.
        QObject::connect(row.sub->menu, &QMenu::aboutToShow, row.sub->menu,
                         [this, level] { guarded("a submenu opening", [this, level] { fill(*level); }); });
        watch(*row.sub->menu);
        row.action->setMenu(row.sub->menu);
        count(stats_.submenuChanges);
    }
    if (row.sub->filled)
        applyLevel(*row.sub, item.submenu);
    else
        row.sub->pending = item.submenu;
}

} // namespace platform
