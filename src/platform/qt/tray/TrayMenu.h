#pragma once

#include "menu/MenuItem.h"
#include "platform/services/StatusItem.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace platform {

class EntryRowsView;
struct ListedRow;

// What one application of a tree changed in the live menu; a tick in which only countdowns move must
// show only text changes here.
struct TrayMenuStats {
    std::size_t inserted = 0; // actions created and inserted
    std::size_t removed = 0;  // actions removed and deleted
    std::size_t moved = 0;    // actions taken out and put back elsewhere
    std::size_t textChanges = 0;
    std::size_t checkChanges = 0;
    std::size_t enabledChanges = 0;
    std::size_t toolTipChanges = 0;
    std::size_t iconChanges = 0;
    std::size_t fontChanges = 0;
    std::size_t kindChanges = 0;    // a row turned into a separator or back
    std::size_t submenuChanges = 0; // a submenu attached or taken away

    std::size_t total() const {
        return inserted + removed + moved + textChanges + checkChanges + enabledChanges + toolTipChanges +
               iconChanges + fontChanges + kindChanges + submenuChanges;
    }
};

// Not a Q_OBJECT: moc cannot read the C++20 core headers this one includes, so the menus' signals are
// connected to lambdas. Keeps a live QMenu equal to the last menu tree given, changing only what differs
// between trees: actions are made once per row id and kept while the id stays, so an open menu sees small
// updates rather than a new menu each second. A submenu's rows are made when it is first about to show:
// a queue of thousands makes one empty QMenu per entry, not four actions more. Every row's commands are
// its own (they name its entry); no menu or action is ever shared between rows. With listed entries the
// queue's run of entry rows is one row of the menu, an EntryRowsView, kept equal to the tree the same way.
class TrayMenu {
public:
    // plainTitles: the desktop renders the menu itself and only shows plain text (StatusNotifierItem);
    // otherwise the QMenu is ours and may carry a styled title's font.
    explicit TrayMenu(bool plainTitles);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    QMenu* menu() const { return menu_.get(); }
    // Takes effect for each row at the next apply().
    void setPlainTitles(bool plain) { plainTitles_ = plain; }
    // The queue's entries as one list that draws only the rows in sight, instead of an action per row:
    // for a menu that this program shows itself, never for one a desktop exports. Rows already made are
    // released when it changes.
    void setListedEntries(bool listed);
    bool listedEntries() const { return listedEntries_; }
    // The tallest the menu may be on the screen: the entries' list scrolls within what the other rows
    // leave of it.
    void fitInto(int height);
    EntryRowsView* entryList() const { return list_; }
    // Applies the rows of root.submenu (root itself is not shown).
    void apply(const menu::Item& root);
    // As apply() for a tree without the entries' rows (services::StatusItem::SparseMenu): with listed
    // entries the list is laid out from the entries' shapes and makes an entry's rows, by `rows`, when
    // they are about to be seen (and the widest entries' at once, for its width). Else the rows are
    // all made here and applied whole.
    void applySparse(const services::StatusItem::SparseMenu& sparse);
    // For an open menu: changes the look and commands of the rows whose id is in the tree, where they
    // stand, and nothing else: no row comes, goes or moves under the pointer. False when the tree had
    // rows this left out (come, gone or moved): the menu is then due for a whole apply().
    bool updateInPlace(const menu::Item& root);
    // While the entries' list shows: the queue indices of the entries in sight, `margin` entries either
    // side, [first, last). A tree with only these entries updates only their rows in place.
    std::optional<std::pair<std::size_t, std::size_t>> entriesInSight(std::size_t margin) const;
    // Deletes every row's action and submenu; the (empty) root menu stays. The next apply() makes them anew.
    void release();
    bool empty() const;
    const TrayMenuStats& lastStats() const { return stats_; }
    void setChoiceHandler(std::function<void(const services::StatusItem::Choice&)> handler);

    // "&" doubled so Qt makes no mnemonic; indentation as leading spaces.
    static QString actionText(const menu::Item& item);

    // Called when the root menu or a submenu is about to show or an action is hovered (the menu is
    // open), and when the root menu hides.
    void setOpenHandlers(std::function<void()> activity, std::function<void()> closed);
    // Called first when the root menu is about to show, before Qt lays it out: the rows given to apply()
    // from here are the ones shown.
    void setAboutToShowHandler(std::function<void()> handler);

private:
    struct Row;
    struct Level;
    struct Listed;

    void applyLevel(Level& level, const std::vector<menu::Item>& items);
    bool updateLevel(Level& level, const std::vector<menu::Item>& items);
    void fill(Level& level);
    void removeVanished(Level& level, const std::vector<menu::Item>& items);
    std::unique_ptr<Row> makeRow(QMenu& owner, const menu::Item& item);
    void placeRow(Level& level, std::size_t index, const menu::Item& item);
    void updateRow(Row& row, const menu::Item& item);
    void updateLook(Row& row, const menu::Item& item);
    void updateSubmenu(Row& row, const menu::Item& item);
    void watch(QMenu& menu);
    bool applyList(const std::vector<menu::Item>& items, std::size_t begin, std::size_t end, bool inPlace);
    bool applyWindow(const std::vector<menu::Item>& items, std::size_t begin, std::size_t end,
                     const std::vector<QString>& descriptions);
    void updateListed(std::size_t i, const menu::Item& item, const QString& description, bool inPlace,
                      bool& same);
    ListedRow listedRow(const menu::Item& item, const QString& description, std::size_t& iconKey,
                        QString& fontKey);
    QMenu* listedSubmenu(std::size_t index);
    void setEntryRows(const std::vector<menu::Item>& items, std::size_t begin, std::size_t end);
    std::size_t entryOfRow(std::size_t row) const;
    void makeRows(std::size_t first, std::size_t last);
    void makeEntries(std::size_t first, std::size_t last);
    void placeEntry(std::size_t entry, const std::vector<menu::Item>& items, std::size_t begin,
                    std::size_t end, const QString* descriptions, bool inPlace, bool& same);
    void releaseList();
    std::unique_ptr<Level> makeSubmenu();
    void count(std::size_t& counter) {
        if (!quiet_)
            ++counter;
    }

    // A shown QMenu lays out all its rows again at every changed action; while a tree is applied, the
    // shown menus' changes are held and each is laid out once at the end.
    class LayoutBatch;
    void hold(QMenu& menu);

    bool plainTitles_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<LayoutBatch> batch_;
    std::unique_ptr<Level> root_;
    TrayMenuStats stats_;
    bool quiet_ = false;
    bool listedEntries_ = false;
    EntryRowsView* list_ = nullptr;               // owned by its action, a row of the root menu
    std::vector<std::unique_ptr<Listed>> listed_; // none: a row not made yet
    // Each entry's first row in the list, and the list's row count last.
    std::vector<std::size_t> entryFirst_;
    // Makes the rows of entries [first, last) of a list laid out from shapes; empty when all are made.
    std::function<std::vector<menu::Item>(std::size_t, std::size_t)> makeEntryRows_;
    std::function<void(const services::StatusItem::Choice&)> handler_;
    std::function<void()> onActivity_;
    std::function<void()> onClosed_;
    std::function<void()> onAboutToShow_;
};

} // namespace platform
